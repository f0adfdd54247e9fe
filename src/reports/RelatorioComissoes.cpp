#include "reports/RelatorioComissoes.h"

#include "data/U_Datamodule_Library.h"
#include "data/U_Funcoes.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/Error.h"
#include "platform/report/Formatting.h"
#include "reports/ComissoesSql.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <thread>
#include <utility>

namespace orvex::reports {

using orvex::report::ReportObject;

void CarregarParametros(orvex::db::Query& q, const QStringList& linhas, const ParametrosComissoes& p)
{
    q.Close();
    if (q.SQL().Count() == 0)
        for (const QString& linha : linhas)
            q.SQL().Add(linha);
    q.ParamByName(QStringLiteral("codigo_empresa")).setAsFloat(p.CodigoEmpresa);
    q.ParamByName(QStringLiteral("codigo_representante")).setAsFloat(p.CodigoRepresentante);
    q.ParamByName(QStringLiteral("data_inicial")).setAsDate(p.DataInicial);
    q.ParamByName(QStringLiteral("data_final")).setAsDate(p.DataFinal);
    q.ParamByName(QStringLiteral("filtrar_equipe")).setAsInteger(p.FiltrarEquipe);
}

LinhaComissoes LinhaComissoes::DaLinhaAtual(const orvex::db::Query& Q_Relatorio, NivelLinha Nivel)
{
    LinhaComissoes l;
    l.Nivel = Nivel;
    l.CodigoEquipe = Q_Relatorio.FieldByName(QStringLiteral("codigo_equipe_venda")).AsString();
    l.CodigoRepresentante = Q_Relatorio.FieldByName(QStringLiteral("codigo_representante")).AsFloat();
    l.Aliquota = Q_Relatorio.FieldByName(QStringLiteral("aliquota_comissao")).AsFloat();
    l.SequencialTabelaPreco = Q_Relatorio.FieldByName(QStringLiteral("sequencial_tabela_preco")).AsFloat();
    return l;
}

QString LinhaComissoes::Chave() const
{
    return QStringList{QString::number(int(Nivel)), CodigoEquipe, QString::number(CodigoRepresentante, 'g', 17),
                       QString::number(Aliquota, 'g', 17), QString::number(SequencialTabelaPreco, 'g', 17)}
        .join(u'|');
}

std::optional<LinhaComissoes> LinhaComissoes::DaChave(const QString& Chave)
{
    const QStringList partes = Chave.split(u'|');
    if (partes.size() != 5)
        return std::nullopt;
    bool ok[4] = {};
    LinhaComissoes l;
    const int nivel = partes[0].toInt(&ok[0]);
    l.CodigoEquipe = partes[1];
    l.CodigoRepresentante = partes[2].toDouble(&ok[1]);
    l.Aliquota = partes[3].toDouble(&ok[2]);
    l.SequencialTabelaPreco = partes[4].toDouble(&ok[3]);
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || nivel < 1 || nivel > 3)
        return std::nullopt;
    l.Nivel = NivelLinha(nivel);
    return l;
}

// A query opened and read to its end on a connection of its own, on a
// thread of its own; the connection is registered under an alias of its
// own for as long as this lives.
class RelatorioComissoes::ResumoAoLado {
public:
    ResumoAoLado(std::unique_ptr<orvex::db::Connection> Conexao, const QString& Apelido)
        : m_conexao(std::move(Conexao))
        , m_interromper(m_conexao->interrupter())
        , m_banco(Apelido)
    {
        m_banco.SetHandle(m_conexao.get());
    }
    // Stops the query when it runs, closes it and the connection.
    ~ResumoAoLado()
    {
        Esperar([] { return true; });
        m_banco.SetHandle(nullptr);
        m_conexao->close();
    }
    ResumoAoLado(const ResumoAoLado&) = delete;
    ResumoAoLado& operator=(const ResumoAoLado&) = delete;

    void Iniciar(orvex::db::Query& Consulta)
    {
        Consulta.setDatabaseName(m_banco.DatabaseName());
        m_thread = std::thread([this, &Consulta] {
            try {
                Consulta.Open();
                Consulta.Last();
                Consulta.First();
            } catch (...) {
                m_erro = std::current_exception();
            }
            {
                const std::lock_guard trava(m_mutex);
                m_terminou = true;
            }
            m_terminado.notify_all();
        });
    }

    // Waits for the query to have run; meanwhile its statement is
    // interrupted whenever Parar() holds (asked every 50 ms: an interrupt
    // that came before the statement started reaches it once it has).
    void Esperar(const std::function<bool()>& Parar)
    {
        if (!m_thread.joinable())
            return;
        std::unique_lock trava(m_mutex);
        while (!m_terminado.wait_for(trava, std::chrono::milliseconds(50), [this] { return m_terminou; }))
            if (Parar())
                m_interromper();
        trava.unlock();
        m_thread.join();
    }
    // What the query raised; after Esperar.
    std::exception_ptr Erro() const { return m_erro; }
    std::weak_ptr<orvex::db::Connection> Conexao() const { return m_conexao; }

private:
    std::shared_ptr<orvex::db::Connection> m_conexao;
    std::function<void()> m_interromper;
    orvex::db::Database m_banco; // the query's alias
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_terminado;
    bool m_terminou = false;
    std::exception_ptr m_erro;
};

RelatorioComissoes::RelatorioComissoes()
    : Q_Relatorio(QString::fromLatin1(DataBaseAlias))
    , QResumo(QString::fromLatin1(DataBaseAlias))
    , ppRelatorio(orvex::report::Report::load(QStringLiteral(":/reports/RComissoesFaturamentoLiquidacao.json")))
{
    // The pages, the preview's printing and every export read the same
    // rows: each statement runs once per opening (its rows are one per
    // team, agent, rate and table, however many items they sum).
    Q_Relatorio.SetKeptRows(orvex::db::Query::AllRows);
    QResumo.SetKeptRows(orvex::db::Query::AllRows);
    ppRelatorio->setPipeline(QStringLiteral("ppBDERelatorio"), &m_relatorio);
    ppRelatorio->setPipeline(QStringLiteral("ppBDEPipelineResumo"), &m_resumo);
    // The summary's statement runs when the pages reach it.
    m_resumo.setOpener([this] { AbrirResumo(); });
    m_rodapeAgente = &ppRelatorio->bandNamed(QStringLiteral("ppGroupFooterBand2"));
    m_rodapeEquipe = &ppRelatorio->bandNamed(QStringLiteral("ppGroupFooterBand1"));
    m_detalhe = &ppRelatorio->bandNamed(QStringLiteral("ppDetailBand1"));
    ppRelatorio->RegionKey = [this](orvex::report::Band& b) { return ChaveDaFaixa(b); };
    m_linhas = &ppRelatorio->pipeline(QStringLiteral("ppBDERelatorio"));
    ppRelatorio->bindHandlers({
        {QStringLiteral("ppHeaderBand1BeforePrint"), [this](ReportObject& s) { ppHeaderBand1BeforePrint(s); }},
        {QStringLiteral("ppDetailBand1BeforePrint"), [this](ReportObject& s) { ppDetailBand1BeforePrint(s); }},
        {QStringLiteral("ppSummaryBand2BeforePrint"), [this](ReportObject& s) { ppSummaryBand2BeforePrint(s); }},
    });
}

RelatorioComissoes::~RelatorioComissoes() = default;

void RelatorioComissoes::Abrir(const ParametrosComissoes& Parametros)
{
    FecharResumoAoLado();
    m_logotipo.reset();
    m_parametros = Parametros;
    CarregarParametros(Q_Relatorio, ComissoesRelatorioSql(), Parametros);
    CarregarParametros(QResumo, ComissoesResumoSql(), Parametros);
    IniciarResumoAoLado();
    try {
        Q_Relatorio.Open();
        // All its rows now, kept: the pages read them without the database.
        Q_Relatorio.Last();
        Q_Relatorio.First();
        RotularColunas();

        // The page footer names the session's database user.
        orvex::db::Query usuario(QString::fromLatin1(DataBaseAlias));
        usuario.SQL().Add(QStringLiteral("select user from dual"));
        usuario.Open();
        ppRelatorio->label(QStringLiteral("ppUsuario")).Caption =
            usuario.Eof() ? QString() : usuario.Fields(0).AsString();
    } catch (...) {
        FecharResumoAoLado();
        throw;
    }
    // No report: the summary is not waited for.
    if (Q_Relatorio.IsEmpty())
        FecharResumoAoLado();
}

void RelatorioComissoes::IniciarResumoAoLado()
{
    // Only where the engine opens a second connection (on PostgreSQL it
    // would log in again, with the user's credentials, which the library
    // never holds): elsewhere QResumo runs in turn, on the session's own
    // connection.
    orvex::db::Database* banco = orvex::db::Session::Default().findDatabase(QResumo.DatabaseName());
    if (!banco || !banco->Connected())
        return;
    std::unique_ptr<orvex::db::Connection> conexao = banco->Handle()->openBeside();
    if (!conexao)
        return;
    // Its statement compiles there as here, or it runs in turn: every
    // function and table it names is there.
    try {
        const auto traducao = conexao->translate(QResumo.SQL().Text());
        for (const orvex::db::TranslatedStatement& st : traducao->statements)
            conexao->driver().prepare(st);
    } catch (const orvex::db::DatabaseError&) {
        return;
    }
    auto aoLado = std::make_unique<ResumoAoLado>(std::move(conexao),
                                                 QStringLiteral("VEN111 Resumo %1").arg(quintptr(this), 0, 16));
    {
        const std::lock_guard trava(m_conexaoDoResumoMutex);
        m_conexaoDoResumo = aoLado->Conexao();
    }
    m_resumo.AoLado = true;
    aoLado->Iniciar(QResumo);
    m_aoLado = std::move(aoLado);
}

void RelatorioComissoes::FecharResumoAoLado()
{
    if (!m_aoLado)
        return;
    m_aoLado->Esperar([] { return true; });
    m_resumo.AoLado = false;
    QResumo.Close();
    m_aoLado.reset();
    QResumo.setDatabaseName(QString::fromLatin1(DataBaseAlias));
}

std::weak_ptr<orvex::db::Connection> RelatorioComissoes::ConexaoDoResumo() const
{
    const std::lock_guard trava(m_conexaoDoResumoMutex);
    return m_conexaoDoResumo;
}

void RelatorioComissoes::AbrirResumo()
{
    if (m_aoLado && m_resumo.AoLado) {
        m_aoLado->Esperar([this] { return ppRelatorio->CancelRequested(); });
        m_resumo.AoLado = false;
        if (const std::exception_ptr erro = m_aoLado->Erro()) {
            FecharResumoAoLado();
            std::rethrow_exception(erro);
        }
    }
    if (!QResumo.Active())
        QResumo.Open();
}

void RelatorioComissoes::RotularColunas()
{
    static const QString quantidade = QStringLiteral("#,0.000;-#,0.000");
    static const QString valor = QStringLiteral("#,0.00;-#,0.00");
    const struct {
        const char* campo;
        const char* rotulo;
        const QString* formato;
    } colunas[] = {
        {"codigo_equipe_venda", "Código Equipe", nullptr},
        {"id_equipe_venda", "Id Equipe", nullptr},
        {"equipe", "Equipe", nullptr},
        {"codigo_representante", "Código Agente", nullptr},
        {"agente", "Agente", nullptr},
        {"aliquota_comissao", "Comissão %", &valor},
        {"sequencial_tabela_preco", "Sequencial Tabela", nullptr},
        {"numero_tabela", "Comissão Tabela", nullptr},
        {"quantidade_faturado", "Faturado Qtde", &quantidade},
        {"peso_faturado", "Faturado Peso", &valor},
        {"valor_faturado", "Faturado Valor", &valor},
        {"quantidade_recebido", "Recebido Qtde", &quantidade},
        {"peso_recebido", "Recebido Peso", &valor},
        {"valor_recebido", "Recebido Valor", &valor},
        {"valor_comissao", "Comissão Valor", &valor},
        {"quantidade_aliquotas", "Alíquotas do Agente", nullptr},
    };
    for (const auto& c : colunas) {
        orvex::db::Field& f = Q_Relatorio.FieldByName(QString::fromLatin1(c.campo));
        f.setDisplayLabel(QString::fromUtf8(c.rotulo));
        if (c.formato)
            f.setDisplayFormat(*c.formato);
    }
}

bool RelatorioComissoes::TemDados() const { return Q_Relatorio.Active() && !Q_Relatorio.IsEmpty(); }

QString RelatorioComissoes::AliquotaComissaoGeral(double Comissao, double Recebido)
{
    // The rate is rounded on its decimal form (FormatNumber), so that a rate
    // of exactly x,xx5 rounds up as written, not down by binary dust.
    const double aliquota = Recebido == 0 ? 0.0 : Comissao / Recebido * 100.0;
    return orvex::report::FormatNumber(QStringLiteral("#,##0.00"), aliquota);
}

void RelatorioComissoes::ppHeaderBand1BeforePrint(ReportObject&)
{
    // The session's company cannot change while the pages are generated:
    // one read of its logo serves every page.
    if (!m_logotipo) {
        const std::unique_ptr<QImage> logo = LogotipoEmpresa();
        m_logotipo = logo ? *logo : QImage();
    }
    ppRelatorio->image(QStringLiteral("ppImage1")).Picture = *m_logotipo;
    ppRelatorio->label(QStringLiteral("ppEmpresaRelatorio")).Caption = Cabecalho.Empresa;
    ppRelatorio->label(QStringLiteral("ppAgenteRelatorio")).Caption = Cabecalho.Agente;
    ppRelatorio->label(QStringLiteral("ppEmpresaPeriodoRelatorio")).Caption = Cabecalho.Periodo;
    ppRelatorio->label(QStringLiteral("ppEquipes")).Caption = Cabecalho.Equipes;
}

void RelatorioComissoes::ppDetailBand1BeforePrint(ReportObject&)
{
    // An agent with a single line in the team gets no subtotal.
    m_rodapeAgente->Visible = m_linhas->asFloat(QStringLiteral("quantidade_aliquotas")) > 1;
}

QString RelatorioComissoes::ChaveDaFaixa(orvex::report::Band& Faixa)
{
    const NivelLinha nivel = &Faixa == m_detalhe ? NivelLinha::Linha
        : &Faixa == m_rodapeAgente               ? NivelLinha::Agente
        : &Faixa == m_rodapeEquipe               ? NivelLinha::Equipe
                                                 : NivelLinha(0);
    if (nivel == NivelLinha(0))
        return {};
    LinhaComissoes l;
    l.Nivel = nivel;
    l.CodigoEquipe = m_linhas->asString(QStringLiteral("codigo_equipe_venda"));
    l.CodigoRepresentante = m_linhas->asFloat(QStringLiteral("codigo_representante"));
    l.Aliquota = m_linhas->asFloat(QStringLiteral("aliquota_comissao"));
    l.SequencialTabelaPreco = m_linhas->asFloat(QStringLiteral("sequencial_tabela_preco"));
    return l.Chave();
}

void RelatorioComissoes::ppSummaryBand2BeforePrint(ReportObject&)
{
    const QString aliquota = AliquotaComissaoGeral(ppRelatorio->calc(QStringLiteral("ppDBCalcTotalComissao")).Value(),
                                                   ppRelatorio->calc(QStringLiteral("ppDBCalcTotalRecebido")).Value());
    ppRelatorio->variable(QStringLiteral("ppVariableAliquotaComissaoGeral")).Value = aliquota;
    ppRelatorio->chart(QStringLiteral("ppChartResumo")).Title =
        QStringLiteral("Resumo por tabela de preço - Alíquota geral de comissão: %1%").arg(aliquota);
}

} // namespace orvex::reports
