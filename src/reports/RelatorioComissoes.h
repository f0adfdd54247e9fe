#pragma once
// The printed part of VEN111: the detail and summary queries with their
// pipelines, the report layout ppRelatorio and its band events. The report
// window owns one and hands it the filters and the header texts as its
// editors show them; a run without a window does the same, so both print
// the same report.

#include "platform/db/Query.h"
#include "platform/report/QueryRowSource.h"
#include "platform/report/Report.h"

#include <QImage>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace orvex::db {
class Connection;
}

namespace orvex::reports {

// The five parameters of both queries.
struct ParametrosComissoes {
    double CodigoEmpresa = 0;
    double CodigoRepresentante = 0; // 0: all agents
    double DataInicial = 0; // day counts without time
    double DataFinal = 0;
    int FiltrarEquipe = 0; // 1: only the teams under key 10 of ORVEX.CLAUSULA_IN
};

// Which lines of Q_Relatorio: a team's, an agent's in the team, or one line
// (team, agent, rate and price table).
enum class NivelLinha { Equipe = 1, Agente = 2, Linha = 3 };

struct LinhaComissoes {
    NivelLinha Nivel = NivelLinha::Linha;
    QString CodigoEquipe;
    double CodigoRepresentante = 0;
    double Aliquota = 0;
    double SequencialTabelaPreco = 0;

    // The line of the detail query's current row, at the given level.
    static LinhaComissoes DaLinhaAtual(const orvex::db::Query& Q_Relatorio, NivelLinha Nivel);
    // As a printed band's region key, and back (nothing for another text).
    QString Chave() const;
    static std::optional<LinhaComissoes> DaChave(const QString& Chave);
};

// Closes q, gives it the statement when it has none and binds the five
// parameters.
void CarregarParametros(orvex::db::Query& q, const QStringList& linhas, const ParametrosComissoes& p);

// The filter texts of the page header, as the window's editors show them.
struct CabecalhoComissoes {
    QString Empresa;
    QString Agente; // the agent field's text, a blank, the agent label
    QString Periodo; // "dd/mm/yyyy a dd/mm/yyyy"
    QString Equipes; // "12, 7" or "< Todas >"
};

class RelatorioComissoes {
public:
    RelatorioComissoes();
    ~RelatorioComissoes();
    RelatorioComissoes(const RelatorioComissoes&) = delete;
    RelatorioComissoes& operator=(const RelatorioComissoes&) = delete;

    // Closes both queries, binds the parameters to both, opens Q_Relatorio
    // and reads it to its end (the pages read its rows kept, and a viewer
    // knows how many there are); reads the session user for the page
    // footer. QResumo's statement starts beside it, on a second connection
    // to the same database (Connection::openBeside) and a thread of its
    // own, and is read to its end there; the call returns when the
    // detail's has run. The report waits for QResumo where it reaches its
    // summary (AbrirResumo). That connection closes with the queries (the
    // next Abrir, or the report going), at once on an error, on a cancel or
    // when the detail has no rows. Where there is none QResumo opens, in
    // turn, when the report reaches its summary, or through AbrirResumo.
    void Abrir(const ParametrosComissoes& Parametros);
    // Opens QResumo unless it is open: waits for it to have run beside the
    // detail (a cancel of ppRelatorio stops it then) and raises what its
    // statement raised there, else opens it.
    void AbrirResumo();
    // Stops QResumo's statement where it still runs beside the detail and
    // closes QResumo and its connection (the report is no longer shown, or
    // runs anew). A later AbrirResumo opens QResumo in turn.
    void FecharResumoAoLado();
    // QResumo's own connection while it is open; expired when the last
    // Abrir ran QResumo in turn. From any thread.
    std::weak_ptr<orvex::db::Connection> ConexaoDoResumo() const;
    // Whether the open detail query has rows.
    bool TemDados() const;
    // The parameters of the last opening.
    const ParametrosComissoes& Parametros() const { return m_parametros; }

    // Texts the header event prints on every page.
    CabecalhoComissoes Cabecalho;

    orvex::db::Query Q_Relatorio;
    orvex::db::Query QResumo;
    std::unique_ptr<orvex::report::Report> ppRelatorio;

    // The overall commission rate of the summary: Comissao / Recebido x 100
    // rounded to the cent, halves away from zero, on decimal values; 0 when
    // nothing was received. Text with the process's separators ("1,23").
    static QString AliquotaComissaoGeral(double Comissao, double Recebido);

private:
    // The detail's columns as the report captions and formats them, for
    // what shows or exports the rows (the workbook's header and cells).
    void RotularColunas();
    void ppHeaderBand1BeforePrint(orvex::report::ReportObject& Sender);
    void ppDetailBand1BeforePrint(orvex::report::ReportObject& Sender);
    // The overall rate, in the rate column and in the summary chart's title.
    void ppSummaryBand2BeforePrint(orvex::report::ReportObject& Sender);
    // A detail line, an agent's subtotal and a team's total name their
    // lines, for the documents behind them.
    QString ChaveDaFaixa(orvex::report::Band& Faixa);

    ParametrosComissoes m_parametros;
    orvex::report::QueryRowSource m_relatorio{Q_Relatorio};
    // QResumo's rows as the report reads them: while its statement runs
    // beside the detail's, closed and opened on demand (AbrirResumo), so
    // that nothing reads the query before that.
    class FonteResumo : public orvex::report::QueryRowSource {
    public:
        using QueryRowSource::QueryRowSource;
        bool isOpen() const override { return !AoLado && QueryRowSource::isOpen(); }
        bool opensOnDemand() const override { return AoLado || QueryRowSource::opensOnDemand(); }
        std::atomic<bool> AoLado{false};
    };
    FonteResumo m_resumo{QResumo};
    // Read on every detail line: found once.
    orvex::report::Band* m_rodapeAgente = nullptr;
    orvex::report::Band* m_rodapeEquipe = nullptr;
    orvex::report::Band* m_detalhe = nullptr;
    orvex::report::Pipeline* m_linhas = nullptr;
    // The session's company logo, read at the first page of a run and
    // printed on every page; cleared when the queries open again.
    std::optional<QImage> m_logotipo;

    // QResumo beside Q_Relatorio (Abrir); none when it runs in turn.
    class ResumoAoLado;
    void IniciarResumoAoLado();
    std::unique_ptr<ResumoAoLado> m_aoLado;
    mutable std::mutex m_conexaoDoResumoMutex;
    std::weak_ptr<orvex::db::Connection> m_conexaoDoResumo;
};

} // namespace orvex::reports
