/*
 * Runs the two lists of documents that make up one line, agent subtotal or team total of the
 * report, and adds up their figures. Abrir binds the report's filters and the chosen line to both
 * queries before it opens either; Totais then walks the open rows, so it has to come after Abrir.
 * Both lists take the same parameters and differ only in their statement and columns.
 */
#include "reports/DocumentosComissoes.h"

#include "data/U_Datamodule_Library.h"
#include "reports/ComissoesSql.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace orvex::reports {

namespace {

// CarregarParametros has to go first: it closes the query and supplies the statement whose
// parameters are bound here. All five line values are bound at every level, with the level as its
// number, so an agent's subtotal goes in as 2.
void Carregar(orvex::db::Query& q, const QStringList& linhas, const ParametrosComissoes& p, const LinhaComissoes& l)
{
    CarregarParametros(q, linhas, p);
    q.ParamByName(QStringLiteral("linha_nivel")).setAsInteger(int(l.Nivel));
    q.ParamByName(QStringLiteral("linha_equipe")).setAsString(l.CodigoEquipe);
    q.ParamByName(QStringLiteral("linha_representante")).setAsFloat(l.CodigoRepresentante);
    q.ParamByName(QStringLiteral("linha_aliquota")).setAsFloat(l.Aliquota);
    q.ParamByName(QStringLiteral("linha_tabela")).setAsFloat(l.SequencialTabelaPreco);
}

// Adds up the fields of every row in one pass and puts the query back on
// its first row.
void Somar(orvex::db::Query& q, std::initializer_list<std::pair<const char*, double*>> campos)
{
    // The fields are looked up once, before the loop, not again on every row. Sums are added to
    // what the targets already hold, so callers pass zeroed ones; an empty query leaves them at 0.
    std::vector<std::pair<orvex::db::Field*, double*>> somas;
    for (const auto& [nome, soma] : campos)
        somas.emplace_back(&q.FieldByName(QLatin1String(nome)), soma);
    for (q.First(); !q.Eof(); q.Next())
        for (const auto& [campo, soma] : somas)
            *soma += campo->AsFloat();
    q.First();
}

} // namespace

DocumentosComissoes::DocumentosComissoes()
    : Q_Faturados(QString::fromLatin1(DataBaseAlias))
    , Q_Liquidados(QString::fromLatin1(DataBaseAlias))
{
}

void DocumentosComissoes::Abrir(const ParametrosComissoes& Parametros, const LinhaComissoes& Linha)
{
    Carregar(Q_Faturados, ComissoesFaturadosSql(), Parametros, Linha);
    Carregar(Q_Liquidados, ComissoesLiquidadosSql(), Parametros, Linha);
    Q_Faturados.Open();
    Q_Liquidados.Open();
}

TotaisDocumentos DocumentosComissoes::Totais()
{
    TotaisDocumentos t;
    Somar(Q_Faturados, {{"quantidade", &t.QuantidadeFaturado}, {"peso", &t.PesoFaturado}, {"valor", &t.ValorFaturado}});
    Somar(Q_Liquidados, {{"valor_base", &t.ValorRecebido}, {"valor_comissao", &t.ValorComissao}});
    return t;
}

} // namespace orvex::reports
