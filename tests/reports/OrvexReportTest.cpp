// orvex-report run as a program on the fixture database: the JSON against
// the rows worked out by hand (tests/host/Ven111QueriesTest.cpp), the PDF
// and the workbook,
// and every bad input with the window's message and nothing written.

#include "host/HostFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

namespace {

// Starts the report program as a child process and judges it by what a caller can see: exit
// status, standard error, standard output and the files it leaves. The fixture class keeps one
// database file for the whole suite and a temporary folder for each test. report() puts the fixed
// arguments before those of the test, waits for the end and returns the three results in an
// Execucao. The signal test starts its process itself, because it needs a terminal and the pid of
// the run.
struct Execucao {
    int exitCode;
    QString err;
    QString out;
};

// Googletest builds a new object for each test, so m_dir starts empty every time and goes away
// with its test, while the static file_ is shared by the whole suite.
class OrvexReportTest : public ::testing::Test {
protected:
    // Runs once, before the first test; the tests count on finding the same rows, so none of them
    // may change the database.
    static void SetUpTestSuite() { file_ = new orvex::test::HostFile("ven111.sql"); }
    static void TearDownTestSuite()
    {
        delete file_;
        file_ = nullptr;
    }

    // Blocks until the program ends. The arguments of the test come last, after the report's name
    // and the database.
    Execucao report(const QStringList& args)
    {
        QProcess p;
        p.start(QStringLiteral(ORVEX_REPORT_PROGRAM),
                QStringList{QStringLiteral("VEN111"), QStringLiteral("--db"), file_->path()} + args);
        // Also false when the program could not be started, so both cases come back as -1 with
        // this text for the failure output.
        if (!p.waitForFinished(60000))
            return {-1, QStringLiteral("did not finish"), QString()};
        // The exit code means nothing after a crash; -1 cannot be mistaken for the 0, 1 or 2 that
        // the tests expect.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError()),
                QString::fromUtf8(p.readAllStandardOutput())};
    }
    QString out(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    static orvex::test::HostFile* file_;
    QTemporaryDir m_dir;
};

orvex::test::HostFile* OrvexReportTest::file_ = nullptr;

// Tests append to this list, and some repeat --from or --to with another value: the messages they
// expect name the later value, so the order of the concatenation matters.
const QStringList Maio{QStringLiteral("--user"),     QStringLiteral("GERENTE"), QStringLiteral("--from"),
                       QStringLiteral("01/05/2024"), QStringLiteral("--to"),    QStringLiteral("31/05/2024")};

TEST_F(OrvexReportTest, JsonHoldsEveryColumnOfBothQueriesInOrder)
{
    const Execucao r = report(
        Maio
        + QStringList{"--teams", "12, 7", "--json", out("r.json"), "--pdf", out("r.pdf"), "--xlsx", out("r.xlsx")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // No one is there to answer the export's question: it is not asked.
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("Deseja visualizar"))) << r.err.toStdString();
    // QProcess connects the program to pipes, so it has no terminal to show progress on.
    EXPECT_FALSE(r.err.contains(QStringLiteral("VEN111:"))) << "progress off a terminal: " << r.err.toStdString();
    QFile f(out("r.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The raw bytes are kept because QJsonObject sorts its keys by name: the order of the columns
    // can only be checked on the text.
    const QByteArray text = f.readAll();
    // Text that does not parse gives an empty object, whose values read as "" and 0, and the
    // comparisons below then fail.
    const QJsonObject doc = QJsonDocument::fromJson(text).object();
    EXPECT_EQ(doc.value("report").toString(), QStringLiteral("VEN111"));
    EXPECT_EQ(doc.value("pages").toInt(), 2); // the summary chart on a page of its own
    const QJsonObject filters = doc.value("filters").toObject();
    EXPECT_EQ(filters.value("company").toDouble(), 1.0);
    // The text comes back as typed, with its space and its order, although the rows list team 7
    // before team 12.
    EXPECT_EQ(filters.value("teamsText").toString(), QStringLiteral("12, 7"));
    EXPECT_EQ(filters.value("from").toString(), QStringLiteral("01/05/2024"));

    const QJsonArray detail = doc.value("detail").toArray();
    ASSERT_EQ(detail.size(), 6);
    // Columns in the query's order, numbers as numbers, texts as texts.
    EXPECT_TRUE(
        text.contains("{\"CODIGO_EQUIPE_VENDA\": \"7\", \"ID_EQUIPE_VENDA\": \"7\", \"EQUIPE\": \"Equipe Interior\", "
                      "\"CODIGO_REPRESENTANTE\": 40, \"AGENTE\": \"40 Cássio Magalhães Comércio Ltda.\""));
    // Agent 40 of team 7 has two rates and so takes indexes 0 and 1.
    const QJsonObject p1 = detail.at(2).toObject(); // team 12, agent 25, table 10
    EXPECT_EQ(p1.value("CODIGO_EQUIPE_VENDA").toString(), QStringLiteral("12"));
    EXPECT_EQ(p1.value("CODIGO_REPRESENTANTE").toDouble(), 25.0);
    EXPECT_EQ(p1.value("NUMERO_TABELA").toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(p1.value("VALOR_FATURADO").toDouble(), 200.0);
    EXPECT_DOUBLE_EQ(p1.value("VALOR_RECEBIDO").toDouble(), 150.0);
    EXPECT_DOUBLE_EQ(p1.value("VALOR_COMISSAO").toDouble(), 4.5);
    EXPECT_EQ(p1.value("QUANTIDADE_ALIQUOTAS").toDouble(), 2.0);
    EXPECT_EQ(p1.keys().size(), 16);

    const QJsonArray summary = doc.value("summary").toArray();
    ASSERT_EQ(summary.size(), 3);
    EXPECT_EQ(summary.at(0).toObject().value("NUMERO_TABELA").toDouble(), 10.0);
    // Table 10 over both teams: 110.00 of agent 40, 150.00 of agent 25 and 720.00 of agent 31 make
    // 980.00.
    EXPECT_DOUBLE_EQ(summary.at(0).toObject().value("VALOR_RECEBIDO").toDouble(), 980.0);
    EXPECT_EQ(summary.at(0).toObject().keys().size(), 9);

    QFile pdf(out("r.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    QFile xlsx(out("r.xlsx"));
    ASSERT_TRUE(xlsx.open(QIODevice::ReadOnly));
    EXPECT_TRUE(xlsx.read(2) == "PK"); // an Office Open XML package
}

TEST_F(OrvexReportTest, BadInputGetsTheWindowsMessageAndWritesNothing)
{
    // Status 1 goes with a command that was understood but refused, which includes a period
    // without rows and a file that cannot be written; status 2 goes with an option value that
    // cannot be read.
    const struct {
        QStringList args;
        const char* message;
        int status;
    } cases[] = {
        {{"--user", "GERENTE", "--to", "31/05/2024"}, "Informe a Data do Faturamento!", 1},
        {{"--user", "GERENTE", "--from", "10/05/2024", "--to", "09/05/2024"},
         "Data Inicial do Faturamento não pode ser maior que a final!",
         1},
        {{"--user", "GERENTE", "--from", "01/01/2023", "--to", "31/01/2023"}, "Não Existe Dados para Exibição", 1},
        // Unknown, and one VENDEDOR may not see.
        {Maio + QStringList{"--company", "99"}, "Informe a Empresa!", 1},
        {{"--user", "VENDEDOR", "--company", "2", "--from", "01/05/2024", "--to", "31/05/2024"},
         "Informe a Empresa!",
         1},
        {Maio + QStringList{"--agent", "99"},
         "Representante Inválido! Não Cadastrado no Sistema ou não pertence a esta equipe!", 1},
        {Maio + QStringList{"--pdf", "/nonexistent-folder/r.pdf"}, "Não foi possível gravar o arquivo", 1},
        {Maio + QStringList{"--from", "2024-05-01"}, "Data inválida! 2024-05-01: dates are written dd/mm/yyyy", 2},
        {Maio + QStringList{"--to", "31/02/2024"}, "Data inválida! 31/02/2024", 2},
        {Maio + QStringList{"--language", "4"}, "--language takes 1, 2 or 3", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Both outputs are asked for in every case, so the one with the impossible PDF path also
        // shows that a failing output keeps the others from being written.
        const Execucao r = report(c.args + QStringList{"--json", out("bad.json"), "--xlsx", out("bad.xlsx")});
        EXPECT_EQ(r.exitCode, c.status);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(out("bad.json")));
        EXPECT_FALSE(QFile::exists(out("bad.xlsx")));
    }
}

// On a terminal the run shows one line of progress; SIGINT and SIGTERM
// stop it at once (here while it waits for a reader of its FIFO, so that
// it cannot end by itself) with 128 + the signal, no file beside its
// outputs and an older output file as it was.
TEST_F(OrvexReportTest, OnATerminalItShowsProgressAndASignalStopsItLeavingNoFile)
{
    const QString fifo = out("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // SIGINT is 2 and SIGTERM is 15: 128 + 2 = 130 and 128 + 15 = 143.
    const struct {
        int signal;
        int status;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        {
            // Written again for each signal. The inner scope closes the file, so its content is on
            // disk before the program starts.
            QFile older(out("r.json"));
            ASSERT_TRUE(older.open(QIODevice::WriteOnly));
            older.write("older");
        }
        // The list is joined with spaces into a shell command below, so no argument here may hold
        // a space or a character special to the shell.
        QStringList command{QStringLiteral(ORVEX_REPORT_PROGRAM), "VEN111", "--db", file_->path()};
        command << Maio << "--xlsx" << fifo << "--json" << out("r.json");
        // script gives the run a terminal; the shell says the run's pid.
        QProcess p;
        // exec replaces the shell and keeps its pid, so the number echoed is that of the report
        // itself. With -e script ends with the status of its command, which is what p.exitCode()
        // gives below, and -f passes the output on without delay.
        p.start(QStringLiteral("script"),
                {"-qfec", QStringLiteral("sh -c 'echo PID $$; exec %1'").arg(command.join(u' ')), "/dev/null"});
        ASSERT_TRUE(p.waitForStarted());
        QByteArray shown;
        QElapsedTimer clock;
        clock.start();
        // The signal must arrive once the run has begun writing. The short wait lets the loop
        // notice a run that ended early; the minute bounds one that hangs.
        while (!shown.contains("gravando") && p.state() == QProcess::Running && clock.elapsed() < 60000) {
            p.waitForReadyRead(100);
            shown += p.readAllStandardOutput();
        }
        ASSERT_TRUE(shown.contains("gravando")) << shown.toStdString();
        EXPECT_TRUE(shown.contains("VEN111: executando as consultas")) << shown.toStdString();
        EXPECT_TRUE(shown.contains("VEN111: Gerando página 1, ")) << shown.toStdString();
        EXPECT_TRUE(shown.contains(" de 6 linhas (")) << shown.toStdString();
        // The terminal ends lines with "\r\n", so the text is cut at both: "PID 4711\r\n" gives
        // 4711.
        const qint64 pid = shown.mid(shown.indexOf("PID ") + 4).split('\r').first().split('\n').first().toLongLong();
        // A pid of 0 would make kill signal the test's own process group.
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid_t(pid), c.signal), 0);
        clock.restart();
        // The ten seconds only keep the test from hanging; the limit asked of the program is the
        // two seconds below.
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_LT(clock.elapsed(), 2000) << "the run went on after the signal";
        // What was printed between the signal and the end has not been read yet.
        shown += p.readAllStandardOutput();
        EXPECT_EQ(p.exitCode(), c.status) << shown.toStdString();
        EXPECT_TRUE(shown.contains("interrompido")) << shown.toStdString();
        QFile json(out("r.json"));
        ASSERT_TRUE(json.open(QIODevice::ReadOnly));
        EXPECT_EQ(json.readAll(), "older");
        // Without System the FIFO would not be listed, and without Hidden a leftover file whose
        // name starts with a dot would go unnoticed. The names come sorted.
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  (QStringList{"fifo", "r.json"}));
    }
}

// --drill: the documents behind one detail line, worked out by hand from
// the fixture (P1: one invoice item; a credit and a partial reversal).
TEST_F(OrvexReportTest, DrillGivesTheDocumentsBehindOneLine)
{
    const Execucao r = report(Maio + QStringList{"--drill", "12,25,3,1", "--json", out("d.json")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile f(out("d.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject doc = QJsonDocument::fromJson(f.readAll()).object();

    const QJsonObject line = doc.value("line").toObject();
    EXPECT_EQ(line.keys().size(), 16);
    // Agent 25 also has a line for table 30 at the same rate of 3.00, so the table tells which of
    // the two was found.
    EXPECT_EQ(line.value("NUMERO_TABELA").toDouble(), 10.0);

    const QJsonArray invoiced = doc.value("invoiced").toArray();
    ASSERT_EQ(invoiced.size(), 1);
    const QJsonObject item = invoiced.at(0).toObject();
    EXPECT_EQ(item.value("NUMERO_NOTA").toDouble(), 5001.0);
    EXPECT_EQ(item.value("NUMERO_PEDIDO").toDouble(), 101.0);
    EXPECT_EQ(item.value("NOME_CLIENTE").toString(), QStringLiteral("Açougue São João Ltda."));
    EXPECT_DOUBLE_EQ(item.value("QUANTIDADE").toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(item.value("PESO").toDouble(), 50.0);
    EXPECT_DOUBLE_EQ(item.value("VALOR").toDouble(), 200.0);

    const QJsonArray settled = doc.value("settled").toArray();
    // The reversal carries its minus sign, so plain sums give the line: 200.00 - 50.00 = 150.00
    // received and 6.00 - 1.50 = 4.50 commission.
    ASSERT_EQ(settled.size(), 2);
    EXPECT_EQ(settled.at(0).toObject().value("NUMERO_TITULO").toString(), QStringLiteral("5001/A"));
    EXPECT_DOUBLE_EQ(settled.at(0).toObject().value("VALOR_BASE").toDouble(), 200.0);
    EXPECT_DOUBLE_EQ(settled.at(0).toObject().value("VALOR_COMISSAO").toDouble(), 6.0);
    EXPECT_EQ(settled.at(1).toObject().value("OPERACAO").toString(), QStringLiteral("D"));
    EXPECT_DOUBLE_EQ(settled.at(1).toObject().value("VALOR_BASE").toDouble(), -50.0);
    EXPECT_DOUBLE_EQ(settled.at(1).toObject().value("VALOR_COMISSAO").toDouble(), -1.5);

    // The same names are keys in both objects, so each total of the documents is held against the
    // figure of the line they explain.
    const QJsonObject totals = doc.value("totals").toObject();
    for (const char* figure :
         {"QUANTIDADE_FATURADO", "PESO_FATURADO", "VALOR_FATURADO", "VALOR_RECEBIDO", "VALOR_COMISSAO"})
        EXPECT_DOUBLE_EQ(totals.value(figure).toDouble(), line.value(figure).toDouble()) << figure;
}

TEST_F(OrvexReportTest, DrillIntoALineThatIsNotThereWritesNothing)
{
    // In turn: four well-formed parts that match no line, a part that is not a number, and three
    // parts instead of four.
    const struct {
        const char* line;
        const char* message;
        int status;
    } cases[] = {
        {"12,25,9,1", "não está no relatório", 1},
        {"12,x,3,1", "não é um número", 1},
        {"12,25,3", "separados por vírgulas", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Execucao r = report(Maio + QStringList{"--drill", c.line, "--json", out("d.json")});
        EXPECT_EQ(r.exitCode, c.status);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(out("d.json")));
    }
    // The line itself exists, as the test above shows; what is refused is --pdf together with
    // --drill, and the JSON is not written either.
    const Execucao pdf =
        report(Maio + QStringList{"--drill", "12,25,3,1", "--json", out("d.json"), "--pdf", out("d.pdf")});
    EXPECT_EQ(pdf.exitCode, 2);
    EXPECT_FALSE(QFile::exists(out("d.json")));
}

} // namespace
