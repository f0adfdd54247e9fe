// orvex-report: runs report VEN111 without showing a window. The report
// window's own code fills its filters, checks them and opens the queries
// (its messages go to stderr); the report is then written as the printer
// would get it (PDF), as the spreadsheet export writes its rows (XLSX) and
// as data (JSON).

#include "controls/NumEdit.h"
#include "data/U_Datamodule_Library.h"
#include "host/app/HostConnection.h"
#include "host/app/ToolSupport.h"
#include "host/tools/JsonRows.h"
#include "library/Library.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/files/OutputFile.h"
#include "platform/forms/Abort.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/grid/DateEdit.h"
#include "reports/DocumentosComissoes.h"
#include "reports/U_RComissoesFaturamentoLiquidacao.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

const char* const kUsage =
    "usage: orvex-report VEN111 --db FILE|URI [--user U] [--company N] [--teams 12,7] [--agent N]\n"
    "                    --from dd/mm/yyyy --to dd/mm/yyyy [--language 1|2|3]\n"
    "                    [--pdf FILE] [--xlsx FILE] [--json FILE]\n"
    "                    [--connect-timeout S] [--statement-timeout S]\n"
    "       orvex-report VEN111 ... --drill TEAM,AGENT,RATE,SEQ --json FILE\n"
    "\n"
    "Runs report VEN111 (commission analysis, invoiced vs settled) with the\n"
    "report window's code, without showing it, and writes it:\n"
    "\n"
    "  --pdf FILE      the report as the printer would get it\n"
    "  --xlsx FILE     the detail rows as the spreadsheet export writes them (typed cells)\n"
    "  --json FILE     {\"report\", \"filters\", \"pages\", \"detail\", \"summary\"}: every\n"
    "                  column of the detail and summary queries, row by row\n"
    "  --drill LINE    with --json: the documents behind one detail line, named by\n"
    "                  its CODIGO_EQUIPE_VENDA, CODIGO_REPRESENTANTE, ALIQUOTA_COMISSAO\n"
    "                  and SEQUENCIAL_TABELA_PRECO as --json gives them:\n"
    "                  {\"line\", \"invoiced\", \"settled\", \"totals\"}\n"
    "  --db FILE|URI   the host database (write one with orvex-demo-data): a file\n"
    "                  or a libpq connection URI postgresql://...\n"
    "  --user U        the database user of the session (default MARCIA)\n"
    "  --company N     the company (default 1); the user must be allowed to see it\n"
    "  --teams LIST    sales-team codes separated by commas (default: all)\n"
    "  --agent N       one sales agent of the user's teams (default 0: all)\n"
    "  --from, --to    the invoicing period\n"
    "  --language N    1 Portuguese (default), 2 Spanish, 3 English\n"
    "  --connect-timeout S    give up connecting to a server after S seconds\n"
    "                  (default 30; 0 waits as long as it takes)\n"
    "  --statement-timeout S  give up when the database has not run the\n"
    "                  report's statements, or not handed over its rows,\n"
    "                  within S seconds (default 0: no limit)\n"
    "\n"
    "A filter the window refuses prints the window's message on stderr and\n"
    "ends with status 1, writing nothing; a usage error ends with status 2.\n";

int usageError(const QString& message)
{
    std::fprintf(stderr, "orvex-report: %s\n\n%s", qPrintable(message), kUsage);
    return 2;
}

struct Options {
    QString db;
    QString user = QStringLiteral("MARCIA");
    QString company = QStringLiteral("1");
    QStringList teams;
    QString agent = QStringLiteral("0");
    QString from, to;
    QString language = QStringLiteral("1");
    QString pdf, xlsx, json;
    orvex::host::HostTimeouts timeouts{30, 0};
    QString drill; // TEAM,AGENT,RATE,SEQ
};

// A failure already told to the user on stderr.
struct Refused { };

// One line on stderr, when it is a terminal, that tells how the run goes:
// the statements running (with the seconds they take), then the pages
// generated and the rows read. Nothing when stderr is not a terminal.
class ProgressLine {
public:
    ProgressLine()
        : m_on(::isatty(STDERR_FILENO))
    {
        if (m_on)
            m_ticker = std::thread([this] { tick(); });
    }
    ~ProgressLine()
    {
        if (!m_on)
            return;
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_ticker.join();
        clear();
    }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    bool on() const { return m_on; }
    // text, followed by the seconds it has lasted when timed.
    void show(const QString& text, bool timed = false)
    {
        if (!m_on)
            return;
        std::lock_guard lock(m_mutex);
        m_text = text;
        m_timed = timed;
        m_since = std::chrono::steady_clock::now();
        draw();
    }
    // Safe in a signal handler's stead: wipes the line.
    static void clear()
    {
        if (::isatty(STDERR_FILENO))
            (void)!::write(STDERR_FILENO, "\r\x1b[K", 4);
    }

private:
    void tick()
    {
        std::unique_lock lock(m_mutex);
        while (!m_wake.wait_for(lock, std::chrono::milliseconds(250), [this] { return m_done; }))
            if (m_timed)
                draw();
    }
    void draw() // m_mutex held
    {
        QString line = m_text;
        if (m_timed)
            line += QStringLiteral(" (%1 s)").arg(
                std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - m_since).count());
        const QByteArray bytes = "\r" + line.toLocal8Bit() + "\x1b[K";
        (void)!::write(STDERR_FILENO, bytes.constData(), std::size_t(bytes.size()));
    }

    const bool m_on;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    QString m_text;
    bool m_timed = false;
    bool m_done = false;
    std::chrono::steady_clock::time_point m_since;
    std::thread m_ticker;
};

// SIGINT and SIGTERM end the run at once: the statement running is
// cancelled on the server, the output files not complete yet are removed
// (an older file stays as it was) and the tool ends with status 128 + the
// signal (130, 143). The handler only writes the signal to a pipe; a
// thread of its own does the rest.
class SignalStop {
public:
    static void install()
    {
        if (::pipe2(s_pipe, O_CLOEXEC) != 0)
            return;
        std::thread([] { watch(); }).detach();
        struct sigaction action { };
        action.sa_handler = [](int signal) {
            const char byte = char(signal);
            (void)!::write(s_pipe[1], &byte, 1);
        };
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART; // the run goes on until the watcher ends it
        ::sigaction(SIGINT, &action, nullptr);
        ::sigaction(SIGTERM, &action, nullptr);
    }
    // How to stop the statement running, once there is a connection.
    static void setCancel(std::function<void()> cancel)
    {
        std::lock_guard lock(s_mutex);
        s_cancel = std::move(cancel);
    }

private:
    static void watch()
    {
        char byte = 0;
        while (::read(s_pipe[0], &byte, 1) != 1) {
        }
        const int signal = static_cast<unsigned char>(byte);
        std::function<void()> cancel;
        {
            std::lock_guard lock(s_mutex);
            cancel = s_cancel;
        }
        if (cancel) {
            // The server is asked to stop; a server that does not answer
            // the request is not waited for long.
            auto done = std::make_shared<std::atomic<bool>>(false);
            std::thread([cancel, done] {
                cancel();
                done->store(true);
            }).detach();
            for (int i = 0; i < 20 && !done->load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        orvex::files::OutputFile::discardAllPending();
        ProgressLine::clear();
        const QByteArray line = QByteArrayLiteral("orvex-report: interrompido (")
            + (signal == SIGINT ? "SIGINT" : "SIGTERM") + "), nada foi gravado\n";
        (void)!::write(STDERR_FILENO, line.constData(), std::size_t(line.size()));
        ::_exit(128 + signal);
    }

    static inline int s_pipe[2] = {-1, -1};
    static inline std::mutex s_mutex;
    static inline std::function<void()> s_cancel;
};

void refuse(const QString& message)
{
    ProgressLine::clear();
    std::fprintf(stderr, "%s\n", qPrintable(message));
    throw Refused{};
}

// Nothing is written unless every output can be.
void checkWritable(const QString& path)
{
    if (path.isEmpty())
        return;
    try {
        orvex::files::OutputFile::check(path);
    } catch (const orvex::files::WriteError& e) {
        refuse(e.message());
    }
}

// Writes a JSON text whole or not at all; a failure is refused with the
// file's name and the reason.
void writeText(const QString& path, const QByteArray& text)
{
    try {
        orvex::files::OutputFile file(path);
        file.device().write(text);
        file.commit();
    } catch (const orvex::files::WriteError& e) {
        refuse(e.message());
    }
}

void writeJson(const QString& path, TF_RComissoesFaturamentoLiquidacao& janela, const Options& o, int pages)
{
    QJsonObject filters{{QStringLiteral("company"), janela.CodigoEmpresa()},
                        {QStringLiteral("companyText"), janela.cmbEmpresa->Text()},
                        {QStringLiteral("teams"), QJsonArray::fromStringList(o.teams)},
                        {QStringLiteral("teamsText"), janela.v_equipes_cabecalho},
                        {QStringLiteral("agent"), double(janela.edtRep->Value())},
                        {QStringLiteral("agentText"), janela.lblRep->Caption()},
                        {QStringLiteral("from"), janela.edtDataFatIni->Text()},
                        {QStringLiteral("to"), janela.edtDataFatFim->Text()},
                        {QStringLiteral("user"), o.user.toUpper()}};
    const QByteArray text = "{\n  \"report\": \"VEN111\",\n  \"filters\": "
        + QJsonDocument(filters).toJson(QJsonDocument::Compact) + ",\n  \"pages\": " + QByteArray::number(pages)
        + ",\n  \"detail\": " + orvex::host::jsonRows(janela.Relatorio.Q_Relatorio)
        + ",\n  \"summary\": " + orvex::host::jsonRows(janela.Relatorio.QResumo) + "\n}\n";
    writeText(path, text);
}

// The detail line that --drill names, as the detail JSON gives its key:
// team code, agent code, rate and price-table sequence.
struct DrillLine {
    QString text;
    double values[4] = {};
};

DrillLine parseDrill(const QString& text)
{
    const QStringList parts = text.split(u',');
    if (parts.size() != 4)
        refuse(QStringLiteral("--drill: informe equipe, agente, alíquota e tabela separados por vírgulas, não \"%1\"")
                   .arg(text));
    DrillLine line{text};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        line.values[i] = parts[i].trimmed().toDouble(&ok);
        if (!ok)
            refuse(QStringLiteral("--drill: \"%1\" não é um número").arg(parts[i].trimmed()));
    }
    return line;
}

// Puts the detail query on the line; false when the report has none such.
bool findLine(orvex::db::Query& q, const DrillLine& line)
{
    const char* const keys[4] = {"codigo_equipe_venda", "codigo_representante", "aliquota_comissao",
                                 "sequencial_tabela_preco"};
    for (q.First(); !q.Eof(); q.Next()) {
        bool same = true;
        for (int i = 0; i < 4 && same; ++i) {
            const orvex::db::Field& f = q.FieldByName(QLatin1String(keys[i]));
            same = !f.IsNull() && f.AsString().toDouble() == line.values[i];
        }
        if (same)
            return true;
    }
    return false;
}

void writeDrillJson(const QString& path, TF_RComissoesFaturamentoLiquidacao& janela, const DrillLine& line)
{
    using namespace orvex::reports;
    orvex::db::Query& detalhe = janela.Relatorio.Q_Relatorio;
    if (!findLine(detalhe, line))
        refuse(QStringLiteral("A linha %1 não está no relatório").arg(line.text));
    const QByteArray linha = orvex::host::jsonRow(detalhe);

    DocumentosComissoes documentos;
    documentos.Abrir(janela.Relatorio.Parametros(), LinhaComissoes::DaLinhaAtual(detalhe, NivelLinha::Linha));
    const TotaisDocumentos t = documentos.Totais();
    const QJsonObject totals{{QStringLiteral("QUANTIDADE_FATURADO"), t.QuantidadeFaturado},
                             {QStringLiteral("PESO_FATURADO"), t.PesoFaturado},
                             {QStringLiteral("VALOR_FATURADO"), t.ValorFaturado},
                             {QStringLiteral("VALOR_RECEBIDO"), t.ValorRecebido},
                             {QStringLiteral("VALOR_COMISSAO"), t.ValorComissao}};
    const QByteArray text = "{\n  \"line\": " + linha
        + ",\n  \"invoiced\": " + orvex::host::jsonRows(documentos.Q_Faturados)
        + ",\n  \"settled\": " + orvex::host::jsonRows(documentos.Q_Liquidados)
        + ",\n  \"totals\": " + QJsonDocument(totals).toJson(QJsonDocument::Compact) + "\n}\n";
    writeText(path, text);
}

void fillFilters(TF_RComissoesFaturamentoLiquidacao& janela, const Options& o)
{
    // The company: the session's (FormShow chose it when the user may see it).
    if (janela.CodigoEmpresa() != o.company.toDouble())
        janela.cmbEmpresa->SetItemIndex(-1);

    janela.mmEquipe->SetText(o.teams.join(u'\n'));
    janela.mmEquipe->DoExit();

    // All agents: the field stays empty, as the window shows it.
    const double agente = o.agent.toDouble();
    if (agente != 0)
        janela.edtRep->SetValue(agente);
    janela.edtRep->DoExit();
    // The window falls back to all agents after its warning; a run asked
    // for one agent stops there.
    if (double(janela.edtRep->Value()) != agente)
        throw Refused{};

    auto date = [](orvex::grid::TcxDateEdit* editor, const QString& text) {
        if (text.isEmpty())
            editor->Clear();
        else
            editor->SetDate(QDate::fromString(text, QStringLiteral("dd/MM/yyyy")));
    };
    date(janela.edtDataFatIni, o.from);
    date(janela.edtDataFatFim, o.to);
}

int run(const Options& o)
{
    SignalStop::install();
    ProgressLine progress;
    checkWritable(o.pdf);
    checkWritable(o.xlsx);
    checkWritable(o.json);
    const DrillLine drill = o.drill.isEmpty() ? DrillLine{} : parseDrill(o.drill);

    // The window's messages go to stderr and are answered with OK; no one
    // is there to answer a question: it is answered No, unasked.
    orvex::forms::SetMessageBoxHandler([](const orvex::forms::TMessageBoxRequest& r) {
        if (r.Buttons == orvex::forms::TMsgDlgButtons::YesNo)
            return orvex::forms::mrNo;
        ProgressLine::clear();
        std::fprintf(stderr, "%s\n", qPrintable(r.Text));
        return orvex::forms::mrOk;
    });

    auto host = [&] {
        const orvex::host::Waiting waiting(
            QStringLiteral("the database %1 to open").arg(orvex::host::shownArgument(o.db)));
        return orvex::host::openHostSession(o.db, o.user, o.language, o.company, o.timeouts);
    }();
    orvex::library::CarregarBiblioteca();
    const orvex::host::LentHandle handle(*host.connection);
    struct Encerrar {
        ~Encerrar() { orvex::library::LibExit(); }
    } encerrar;
    orvex::library::DBSync(handle.get());
    // An error raised in the window would go to the error window, which
    // no one sees here: it goes to stderr, and the run stops after the
    // window's step that raised it.
    static bool failed = false;
    auto& app = orvex::forms::Application();
    app.OnException = [](QObject*, const std::exception& e) {
        ProgressLine::clear();
        std::fprintf(stderr, "%s\n", e.what());
        failed = true;
    };
    app.OnExceptionEventFailed = [](QObject*, const std::exception& e, const std::exception&) {
        std::fprintf(stderr, "%s\n", e.what());
        failed = true;
    };
    auto stopIfFailed = [] {
        if (failed)
            throw Refused{};
    };

    auto* janela = orvex::forms::Application().CreateForm<TF_RComissoesFaturamentoLiquidacao>();
    struct Liberar {
        TF_RComissoesFaturamentoLiquidacao* janela;
        ~Liberar() { janela->Free(); }
    } liberar{janela};
    const auto stop = orvex::host::interrupter(host);
    SignalStop::setCancel(stop);
    progress.show(QStringLiteral("VEN111: executando as consultas"), true);
    {
        const orvex::host::Waiting waiting(QStringLiteral("the database to run the report's statements"),
                                           o.timeouts.statement, stop);
        janela->Show(); // on the offscreen platform: runs FormShow, shows nothing
        stopIfFailed();
        fillFilters(*janela, o);
        stopIfFailed();
        try {
            janela->AbrirRelatorio();
        } catch (const orvex::forms::EAbort&) {
            throw Refused{}; // the window said why
        }
    }

    if (!o.drill.isEmpty()) {
        writeDrillJson(o.json, *janela, drill);
        return 0;
    }

    orvex::report::Report& relatorio = *janela->ppRelatorio;
    if (progress.on()) {
        // Rows read out of the rows there are (the window read them all),
        // page by page.
        orvex::db::Query& linhas = janela->Relatorio.Q_Relatorio;
        const int total = std::max(1, linhas.KnownRecordCount());
        relatorio.OnStatus = [&progress, &linhas, total](const QString& status) {
            const int lidas = std::min(linhas.RecNo(), total);
            progress.show(QStringLiteral("VEN111: %1, %2 de %3 linhas (%4%)")
                              .arg(status)
                              .arg(lidas)
                              .arg(total)
                              .arg(lidas * 100 / total));
        };
    }
    {
        const orvex::host::Waiting waiting(QStringLiteral("the database to hand over the report's rows"),
                                           o.timeouts.statement, stop);
        if (!o.pdf.isEmpty()) {
            relatorio.DeviceType = orvex::report::OutputDevice::PDFFile;
            relatorio.TextFileName = o.pdf;
            relatorio.Print();
        } else {
            relatorio.generate();
        }
    }
    progress.show(QStringLiteral("VEN111: gravando"));
    if (!o.xlsx.isEmpty()) {
        // The window's own spreadsheet export; it tells its errors itself.
        if (!janela->exportar_excel2(&janela->Relatorio.Q_Relatorio, o.xlsx))
            throw Refused{};
    }
    if (!o.json.isEmpty())
        writeJson(o.json, *janela, o, relatorio.document()->pageCount());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // No window is shown: the offscreen platform unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    orvex::host::setToolName("orvex-report");
    const QStringList args = orvex::host::takeArguments(argc, argv);
    QApplication app(argc, argv);

    Options o;
    if (args.size() >= 2 && (args[1] == QLatin1String("--help") || args[1] == QLatin1String("-h"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (args.size() < 2 || args[1] != QLatin1String("VEN111"))
        return usageError(QStringLiteral("the first argument names the report: VEN111"));
    for (int i = 2; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (i + 1 >= args.size())
            return usageError(arg.startsWith(QLatin1String("--"))
                                  ? arg + QStringLiteral(" needs a value")
                                  : QStringLiteral("unexpected ") + orvex::host::shownArgument(arg));
        const QString value = args[++i];
        if (arg == QLatin1String("--db"))
            o.db = value;
        else if (arg == QLatin1String("--user"))
            o.user = value;
        else if (arg == QLatin1String("--company"))
            o.company = value;
        else if (arg == QLatin1String("--teams"))
            o.teams = value.split(u',', Qt::SkipEmptyParts);
        else if (arg == QLatin1String("--agent"))
            o.agent = value;
        else if (arg == QLatin1String("--from"))
            o.from = value;
        else if (arg == QLatin1String("--to"))
            o.to = value;
        else if (arg == QLatin1String("--language"))
            o.language = value;
        else if (arg == QLatin1String("--pdf"))
            o.pdf = value;
        else if (arg == QLatin1String("--xlsx"))
            o.xlsx = value;
        else if (arg == QLatin1String("--json"))
            o.json = value;
        else if (arg == QLatin1String("--drill"))
            o.drill = value;
        else if (arg == QLatin1String("--connect-timeout") || arg == QLatin1String("--statement-timeout")) {
            const int seconds = orvex::host::secondsOption(value);
            if (seconds < 0)
                return usageError(arg + QStringLiteral(" needs a number of seconds"));
            (arg == QLatin1String("--connect-timeout") ? o.timeouts.connect : o.timeouts.statement) = seconds;
        } else
            return usageError(QStringLiteral("unknown option ") + orvex::host::shownArgument(arg));
    }
    bool ok = false;
    if (o.db.isEmpty())
        return usageError(QStringLiteral("--db names the host database"));
    if (o.user.trimmed().isEmpty())
        return usageError(QString::fromLatin1(orvex::host::kUserNeedsAName));
    if (!o.drill.isEmpty() && (o.json.isEmpty() || !o.pdf.isEmpty() || !o.xlsx.isEmpty()))
        return usageError(QStringLiteral("--drill writes JSON only: give --json and neither --pdf nor --xlsx"));
    if (o.pdf.isEmpty() && o.xlsx.isEmpty() && o.json.isEmpty())
        return usageError(QStringLiteral("nothing to write: give --pdf, --xlsx or --json"));
    if (const int n = o.language.toInt(&ok); !ok || n < 1 || n > 3)
        return usageError(QStringLiteral("--language takes 1, 2 or 3"));
    if (const int n = o.company.toInt(&ok); !ok || n < 1)
        return usageError(QStringLiteral("--company takes a company code above 0"));
    if (const int n = o.agent.toInt(&ok); !ok || n < 0)
        return usageError(QStringLiteral("--agent takes an agent code, 0 for all"));
    for (const QString* date : {&o.from, &o.to})
        if (!date->isEmpty() && !QDate::fromString(*date, QStringLiteral("dd/MM/yyyy")).isValid())
            return usageError(QStringLiteral("Data inválida! %1: dates are written dd/mm/yyyy").arg(*date));
    for (QString& team : o.teams)
        team = team.trimmed();

    try {
        return run(o);
    } catch (const Refused&) {
        return 1;
    } catch (const orvex::db::DatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvex-report: %s\n", e.what());
        return 1;
    }
}
