// The report library through its real entry points, loaded with dlopen as
// a host loads it: the hand-over of the session parameters, the language,
// the modal and modeless report window with the clock check, the teardown
// and a second load in the same process.

#include "data/HostDatabase.h"
#include "library/LoadedLibrary.h"
#include "library/ModalWatcher.h"
#include "platform/db/DateTime.h"
#include "support/WhenReady.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

using orvex::test::HostDatabase;
using orvex::test::LoadedLibrary;

namespace {

using orvex::test::ModalWatcher;

const QString kCaption = QStringLiteral("VEN111 - Relatório Análise Comissões Faturamento x Liquidação");
const QString kClockWarning = QStringLiteral("Data/hora do servidor é muito diferente do computador local.");

// The server's clock as the database gives it: orvex_sysdate replaced on
// the host connection by a fixed time, counting the calls.
struct ServerClock {
    // The time in the form set() writes, for example "2026-03-10 14:30:05". The SQL function
    // returns it as text.
    QByteArray storageText;
    int calls = 0;
    // While set, a call returns an error in place of the time, but it is still counted in calls.
    bool fail = false;

    void install(sqlite3* db)
    {
        // SQLite takes a plain function pointer, so the lambda captures nothing and finds its
        // ServerClock through the user data. SQLITE_TRANSIENT makes SQLite copy the text, so a
        // later set() cannot change a result already given.
        auto fn = [](sqlite3_context* ctx, int, sqlite3_value**) {
            auto* self = static_cast<ServerClock*>(sqlite3_user_data(ctx));
            ++self->calls;
            if (self->fail)
                sqlite3_result_error(ctx, "ORA-03113: end-of-file on communication channel", -1);
            else
                sqlite3_result_text(ctx, self->storageText.constData(), -1, SQLITE_TRANSIENT);
        };
        // SQLite keeps the bare this pointer, so the object must stay where it is for as long as a
        // statement may call the function. Registering the same name with the same argument count
        // replaces the earlier function, on this connection alone.
        ASSERT_EQ(sqlite3_create_function_v2(db, "orvex_sysdate", 0, SQLITE_UTF8, this, fn, nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    void set(const QDateTime& at) { storageText = at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toLatin1(); }
};

// Finds the windows by the class name in their meta object, because the test knows the library's
// window class only by name. Hidden windows are included, so callers that care about visibility
// check it themselves.
QList<QWidget*> reportWindows()
{
    QList<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (QByteArray(w->metaObject()->className()) == "TF_RComissoesFaturamentoLiquidacao")
            found << w;
    return found;
}

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lib = std::make_unique<LoadedLibrary>(VEN111_TESTHOOKS_LIBRARY);
        // The hooks are null when the library does not export Ven111_TestHooks. Stopping here
        // keeps the tests from calling through a null pointer.
        ASSERT_NE(lib->hooks, nullptr);
        clock.set(QDateTime(QDate(2026, 3, 10), QTime(14, 30, 5)));
        clock.install(host.native());
    }
    void TearDown() override
    {
        // LibExit must run while the library is still held, and the window check comes last so
        // that it sees what both steps left behind. A test may already have called LibExit itself,
        // as the one for the error window does, so a second call has to be harmless.
        lib->LibExit();
        lib.reset();
        EXPECT_TRUE(reportWindows().isEmpty()) << "windows outlived the library";
    }

    // Adds one hand-over row, with order as the number the library sorts by. The texts go into the
    // SQL unescaped: the line-break test relies on this to close the quote and splice in char(10),
    // and a plain apostrophe in a value would end the literal early.
    void handOver(const std::string& name, const std::string& value, double order)
    {
        host.exec("INSERT INTO orvex__orvex_session (name, c_value, n_value) VALUES ('" + name + "', '" + value + "', "
                  + std::to_string(order) + ")");
    }
    // Runs DBSync as a host does, lending the connection through a handle that is a local of this
    // method. Later checks still find the library on host.native(), so the connection has to last
    // longer than the handle does.
    void sync()
    {
        const orvex::host::LentHandle handle(*host.connection);
        lib->DBSync(0, handle.get(), 0);
    }

    // The hook returns the whole list as one text with a parameter on each line. Skipping empty
    // parts makes an empty text an empty list, where a plain split would give one empty entry.
    QStringList params() const
    {
        return QString::fromUtf8(lib->hooks->ConnectionParams()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QStringList rowsLeft()
    {
        QStringList names;
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(host.native(), "SELECT name FROM orvex__orvex_session ORDER BY name", -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        return names;
    }

    // Members are destroyed in reverse order, so the library goes before the clock and the host
    // database whose connection it uses.
    HostDatabase host;
    ServerClock clock;
    std::unique_ptr<LoadedLibrary> lib;
};

TEST_F(LibraryTest, HandOverRowsBecomeTheParameterListInOrderAndAreConsumed)
{
    QWidget hostWindow;
    // The title is set at once, in the first language, because no DBSync has run yet. The same
    // window must change to "Reporte" after sync() without being registered again.
    lib->hooks->FollowLanguage(&hostWindow, "Relatório", "Reporte", "Report");
    EXPECT_EQ(hostWindow.windowTitle(), QStringLiteral("Relatório"));

    // The rows are inserted out of order on purpose: the numbers 1, 2, 2.5 and 3 must give
    // LANGUAGE, SERVER NAME, DEFAULT COMPANY, USER NAME. The marker has to start the name, and
    // further markers are removed as well, so "*BDE*USER*BDE* NAME" becomes "USER NAME".
    handOver("*BDE*SERVER NAME", "demo.db", 2);
    handOver("*BDE*LANGUAGE", "2", 1);
    handOver("*BDE*USER*BDE* NAME", "MARCIA", 3);
    handOver("*BDE*DEFAULT COMPANY", "105", 2.5);
    handOver("OTHER*BDE*", "not handed over", 0);
    handOver("*bde*LOWER", "the marker is case-sensitive", 0);
    sync();

    EXPECT_EQ(params(),
              (QStringList{QStringLiteral("LANGUAGE=2"), QStringLiteral("SERVER NAME=demo.db"),
                           QStringLiteral("DEFAULT COMPANY=105"), QStringLiteral("USER NAME=MARCIA")}));
    // Only the rows that were taken over are deleted. Those without the leading marker in capitals
    // stay in the table.
    EXPECT_EQ(rowsLeft(), (QStringList{QStringLiteral("*bde*LOWER"), QStringLiteral("OTHER*BDE*")}));
    EXPECT_EQ(lib->hooks->ActiveLanguage(), 2);
    EXPECT_EQ(hostWindow.windowTitle(), QStringLiteral("Reporte")) << "a registered window follows the language";
    EXPECT_EQ(lib->hooks->Handle(), host.native());
    // Adopting the host's session runs no login of the library's own.
    EXPECT_FALSE(host.session->roleEnabled());
    EXPECT_FALSE(host.session->nlsParametersSet());
    EXPECT_FALSE(host.session->empresa().has_value());
}

// A value may not add parameters: "MARCIA\r\nPASSWORD=x" would become a
// PASSWORD line of its own.
TEST_F(LibraryTest, HandOverRowsHoldingALineBreakAreRefusedNamingTheParameter)
{
    // The quotes inside these texts end the SQL literal, so SQLite itself builds the line break:
    // CR with LF, LF alone, CR alone, and one inside a parameter's name. In that last case the
    // message must show the break as a backslash and an n.
    const struct {
        const char* name;
        const char* value;
        const char* named;
    } cases[] = {
        {"*BDE*USER NAME", "MARCIA' || char(13, 10) || 'PASSWORD=x", "USER NAME"},
        {"*BDE*SERVER NAME", "demo.db' || char(10) || 'SQLPASSTHRU MODE=SHARED", "SERVER NAME"},
        {"*BDE*DEFAULT COMPANY", "105' || char(13) || '", "DEFAULT COMPANY"},
        {"*BDE*LANG' || char(10) || 'UAGE", "2", "LANG\\nUAGE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        // A good hand-over first puts the library in a known state, LANGUAGE=3. The refused one
        // then carries a valid LANGUAGE=2 ahead of the bad row, so a list that still reads
        // LANGUAGE=3 shows that nothing of a refused hand-over is applied.
        handOver("*BDE*LANGUAGE", "3", 1);
        sync();
        handOver("*BDE*LANGUAGE", "2", 1);
        handOver(c.name, c.value, 2);
        try {
            sync();
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("\"") + c.named + "\""), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find("PASSWORD=x"), std::string::npos) << "the value is not shown";
        }
        EXPECT_EQ(params(), QStringList{QStringLiteral("LANGUAGE=3")});
        EXPECT_EQ(lib->hooks->ActiveLanguage(), 3);
        // The rows are gone even though they were refused, so they cannot spoil the next DBSync. A
        // refused handle is different: there the rows stay.
        EXPECT_TRUE(rowsLeft().isEmpty());
    }
}

TEST_F(LibraryTest, LanguageIsOneUnlessTheParameterNamesALanguage)
{
    const struct {
        const char* value; // nullptr: no LANGUAGE row
        int expected;
    } cases[] = {
        {nullptr, 1}, {"", 1}, {"abc", 1}, {"2.5", 1}, {"3", 3}, {" 2 ", 2}, {"7", 1}, {"0", 1}, {"-2", 1},
    };
    for (const auto& c : cases) {
        // Each case starts from language 3, so an expected 1 is a real fallback and not a
        // leftover. Blanks around the number are accepted, as " 2 " gives 2, but "2.5" is not cut
        // down to 2, and numbers outside 1 to 3 give 1.
        handOver("*BDE*LANGUAGE", "3", 1);
        sync();
        ASSERT_EQ(lib->hooks->ActiveLanguage(), 3);
        if (c.value)
            handOver("*BDE*LANGUAGE", c.value, 1);
        sync();
        EXPECT_EQ(lib->hooks->ActiveLanguage(), c.expected) << (c.value ? c.value : "absent");
    }
}

// Qt's own dialogs (the file dialog and its overwrite question) speak the
// windows' language from DBSync on.
TEST_F(LibraryTest, QtsOwnDialogsSpeakTheWindowsLanguage)
{
    // "Save As" is also the untranslated source text, so the English row alone could not tell a
    // translation from none. Going back to language 1 afterwards shows that the Portuguese texts
    // return after a switch.
    const struct {
        const char* language;
        const char* saveAs;
    } cases[] = {{"1", "Salvar como"}, {"2", "Guardar como"}, {"3", "Save As"}, {"1", "Salvar como"}};
    for (const auto& c : cases) {
        handOver("*BDE*LANGUAGE", c.language, 1);
        sync();
        EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As"), QString::fromUtf8(c.saveAs)) << c.language;
    }
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?"),
              QStringLiteral("%1 already exists.\nDo you want to replace it?"));
}

TEST_F(LibraryTest, ASecondDBSyncWithoutRowsLeavesAnEmptyListAndLanguageOne)
{
    handOver("*BDE*LANGUAGE", "2", 1);
    handOver("*BDE*SERVER NAME", "demo.db", 2);
    sync();
    ASSERT_EQ(params().size(), 2);
    // With no rows left, the second call must replace the list and not merge into it: two
    // parameters become none, and the language falls from 2 to 1, while the connection stays the
    // same.
    sync();
    EXPECT_TRUE(params().isEmpty()) << params().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lib->hooks->ActiveLanguage(), 1);
    EXPECT_EQ(lib->hooks->Handle(), host.native());
}

TEST_F(LibraryTest, FieldsShowNumbersWithTheProcesssSeparators)
{
    sync();
    // In the mask, the comma and the point only mark where separators go; the characters shown are
    // the two passed in. With ',' as decimal and '.' as thousand separator, 1234.5 reads
    // "1.234,50". Without a mask there is no grouping and no padding, so it reads "1234,5".
    const struct {
        const char* mask;
        char decimal, thousand;
        const char* shown;
    } cases[] = {
        {"#,##0.00", ',', '.', "1.234,50"},
        {"#,##0.00", '.', ',', "1,234.50"},
        {"", '.', ',', "1234.5"},
        {"", ',', '.', "1234,5"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(lib->hooks->FieldDisplayText("select 1234.5 valor from dual", c.mask, c.decimal, c.thousand),
                     c.shown)
            << c.mask << " " << c.decimal;
}

TEST_F(LibraryTest, DBSyncRefusesAHandleItDoesNotKnowAndKeepsTheConnectionItHas)
{
    handOver("*BDE*LANGUAGE", "3", 1);
    sync();
    const QString dialect = host.connection->dialectText();
    const QByteArray dialectText = dialect.toUtf8();
    const QByteArray badDialect = (dialect + QStringLiteral("\nsynonym X Y")).toUtf8();
    const OrvexDbHandle good{sizeof(OrvexDbHandle), ORVEX_DB_HANDLE_VERSION, ORVEX_DB_SQLITE, host.native(),
                             dialectText.constData()};
    // Each of these descriptions differs from the good one in a single field, so a refusal can be
    // traced to that field.
    const OrvexDbHandle bigger{good.size + 8, good.version, good.driver, good.native, good.dialect};
    const OrvexDbHandle newer{good.size, ORVEX_DB_HANDLE_VERSION + 1, good.driver, good.native, good.dialect};
    const OrvexDbHandle otherDriver{good.size, good.version, 7, good.native, good.dialect};
    const OrvexDbHandle closed{good.size, good.version, good.driver, nullptr, good.dialect};
    const OrvexDbHandle unknownWord{good.size, good.version, good.driver, good.native, badDialect.constData()};
    // A host built against an older description that ends after its kind.
    const std::uint32_t older[3] = {12, 0, ORVEX_DB_SQLITE};
    const struct {
        const char* what;
        const OrvexDbHandle* handle;
        std::string message;
    } cases[] = {
        {"no handle", nullptr, "não passou"},
        {"an unknown size", &bigger, "tamanho " + std::to_string(bigger.size)},
        {"an older, smaller size", reinterpret_cast<const OrvexDbHandle*>(older), "tamanho 12"},
        {"an unknown version", &newer, "versão " + std::to_string(newer.version)},
        {"an unknown driver", &otherDriver, "driver de banco de dados 7"},
        {"no connection", &closed, "não está aberta"},
        {"an unknown dialect entry", &unknownWord, "synonym X Y"},
    };
    for (const auto& c : cases) {
        // This row is the bait: if a refused call took it over, the language would change from 3
        // to 2 and the row would be gone.
        handOver("*BDE*LANGUAGE", "2", 1);
        try {
            lib->DBSync(0, c.handle, 0);
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
        // Nothing changed: the connection, its parameters and the language
        // stay, and the hand-over rows wait for a good DBSync.
        EXPECT_EQ(lib->hooks->Handle(), host.native()) << c.what;
        EXPECT_EQ(lib->hooks->ActiveLanguage(), 3) << c.what;
        EXPECT_EQ(rowsLeft(), QStringList{QStringLiteral("*BDE*LANGUAGE")}) << c.what;
        // Clears the waiting row, since the next case adds its own and expects to find exactly
        // one.
        host.exec("DELETE FROM orvex__orvex_session");
    }
    // The same handle value would not prove that the connection is still usable, so a statement is
    // run through it.
    EXPECT_STREQ(lib->hooks->FieldDisplayText("select user from dual", "", ',', '.'), "DEMO")
        << "the library still runs statements on the host's connection";
}

TEST_F(LibraryTest, ModalWindowIsShownOnlyWhenTheClocksAreWithinThreeHours)
{
    sync();
    const QDateTime local(QDate(2026, 3, 10), QTime(14, 30, 5));
    // Fixing the local clock as well makes the difference exact to the second, however long the
    // test takes.
    lib->hooks->SetLocalClock(orvex::db::DateTimeFromQDateTime(local));
    const struct {
        // The limit itself is still accepted, in both directions: 10800 seconds shows the window,
        // 10801 shows the warning instead.
        int serverAheadBySeconds;
        bool shown;
    } cases[] = {
        {3 * 3600, true}, {-3 * 3600, true}, {3 * 3600 + 1, false}, {-(3 * 3600 + 1), false}, {0, true},
    };
    for (const auto& c : cases) {
        clock.set(local.addSecs(c.serverAheadBySeconds));
        const int callsBefore = clock.calls;
        // The watcher must exist before the call, because a modal window holds the call until it
        // is closed. The watcher's timer fires inside that window's event loop and closes it. A
        // new watcher for each case starts with an empty record.
        ModalWatcher watcher;
        lib->Ex_F_RComissoesFaturamentoLiquidacao(0, 1);
        EXPECT_EQ(watcher.seen,
                  QStringList{c.shown ? QStringLiteral("window:") + kCaption : QStringLiteral("box:") + kClockWarning})
            << "server ahead by " << c.serverAheadBySeconds << " s";
        // The clock check, then, when the window shows, once for each date.
        EXPECT_EQ(clock.calls, callsBefore + (c.shown ? 3 : 1));
        EXPECT_TRUE(reportWindows().isEmpty()) << "the modal window is freed before the call returns";
        EXPECT_EQ(lib->hooks->ReportWindow(), nullptr);
    }
}

TEST_F(LibraryTest, TwoModelessCallsLeaveTwoWindowsWithoutAClockCheck)
{
    sync();
    const QDateTime local(QDate(2026, 3, 10), QTime(4, 0, 0));
    lib->hooks->SetLocalClock(orvex::db::DateTimeFromQDateTime(local));
    // Ten hours apart is far beyond the three that the modal call accepts, so a clock check in
    // this mode would show up as a recorded warning box.
    clock.set(local.addSecs(10 * 3600));

    ModalWatcher watcher;
    lib->Ex_F_RComissoesFaturamentoLiquidacao(0, 0);
    // The hook gives the window of the latest call, so it is read after each one. The first window
    // must stay open when the second is created.
    QObject* first = lib->hooks->ReportWindow();
    lib->Ex_F_RComissoesFaturamentoLiquidacao(0, 0);
    QObject* second = lib->hooks->ReportWindow();
    QApplication::processEvents();

    EXPECT_TRUE(watcher.seen.isEmpty()) << watcher.seen.join(QLatin1Char('|')).toStdString();
    // Read in both modes: for the check and for each date of a shown window.
    EXPECT_EQ(clock.calls, 2 * 3) << "the server's clock is read in both modes";
    const QList<QWidget*> windows = reportWindows();
    ASSERT_EQ(windows.size(), 2);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    for (QWidget* w : windows) {
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(w->isModal());
        EXPECT_EQ(w->windowTitle(), kCaption);
        EXPECT_TRUE(w == first || w == second);
    }
}

TEST_F(LibraryTest, AServerClockFailureReachesTheHostBeforeAnythingIsShown)
{
    sync();
    clock.fail = true;
    ModalWatcher watcher;
    // The error has to reach the caller as an exception in both modes, because the clock is read
    // even where its difference is not checked.
    for (const unsigned char modal : {1, 0}) {
        try {
            lib->Ex_F_RComissoesFaturamentoLiquidacao(0, modal);
            ADD_FAILURE() << "no error for modal " << int(modal);
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("ORA-03113"), std::string::npos) << e.what();
        }
    }
    QApplication::processEvents();
    EXPECT_TRUE(watcher.seen.isEmpty());
    // A window may already exist when the clock fails, so only its visibility is checked here.
    // TearDown then requires that none is left after LibExit.
    for (QWidget* w : reportWindows())
        EXPECT_FALSE(w->isVisible());
}

// The library's windows of a class, by its name.
QList<QWidget*> windowsOf(const char* className)
{
    QList<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (QByteArray(w->metaObject()->className()) == className)
            found << w;
    return found;
}

TEST_F(LibraryTest, TheErrorWindowLivesHiddenFromLoadToLibExit)
{
    // The window is there before any DBSync, so loading the library is enough to create it.
    const QList<QWidget*> erro = windowsOf("TF_Erro");
    ASSERT_EQ(erro.size(), 1);
    EXPECT_FALSE(erro[0]->isVisible());
    sync();
    lib->LibExit();
    EXPECT_TRUE(windowsOf("TF_Erro").isEmpty());
}

TEST_F(LibraryTest, HandlerErrorsAreShownBeforeAndAfterDBSyncAndTheSilentAbortIsNot)
{
    ModalWatcher watcher;
    // Before DBSync the platform's own error box shows the message.
    lib->hooks->RunFailingHandler("Falha antes do DBSync");
    QApplication::processEvents();
    EXPECT_EQ(watcher.seen, QStringList{QStringLiteral("box:Falha antes do DBSync")});
    // Emptying the record separates the two phases, so the box shown before DBSync cannot pass for
    // an answer after it.
    watcher.seen.clear();
    sync();
    lib->hooks->RunFailingHandler("Falha ao gravar: código já existe");
    // A null message stands for the silent abort. The record below must hold one entry although
    // two handlers failed, and that entry shows a general text in place of the one raised.
    lib->hooks->RunFailingHandler(nullptr);
    QApplication::processEvents();
    // The error window, with the database's message for the error.
    EXPECT_EQ(
        watcher.seen,
        QStringList{QStringLiteral("window:Mensagem:Ocorreu um erro inesperado. Se o problema continuar, copie as "
                                   "informações técnicas e envie ao suporte.")});
}

// An error in a handler of the report window, as the user meets it: the
// click on "&Visualiza" reaches the error window through the dispatch.
TEST_F(LibraryTest, AReportWindowHandlerErrorReachesTheErrorWindow)
{
    host.exec("INSERT INTO orvex_fis__empresa (codigo_empresa, razao_social, uf, cidade) VALUES (1, 'Frigorífico', "
              "'SC', 'Chapecó');"
              "INSERT INTO orvex_ven__parametros VALUES (1, 0);"
              "INSERT INTO orvex__usuario_empresa VALUES (upper(orvex_user()), 1)");
    host.session->setEmpresa(1);
    sync();
    // The table is dropped after DBSync and before the window opens. The window must still open
    // normally, so the missing table first matters when the button is clicked.
    host.exec("DROP TABLE orvex_ven__pedido");
    lib->Ex_F_RComissoesFaturamentoLiquidacao(0, 0);
    ASSERT_EQ(reportWindows().size(), 1);
    QWidget* janela = reportWindows().first();
    auto* visualiza = janela->findChild<QAbstractButton*>(QStringLiteral("B_Visualiza"));
    ASSERT_NE(visualiza, nullptr);
    ModalWatcher watcher;
    QTest::mouseClick(visualiza, Qt::LeftButton);
    QApplication::processEvents();
    // A table missing (ORA-00942): the host's message for it.
    EXPECT_EQ(watcher.seen,
              QStringList{QStringLiteral("window:Mensagem:O banco de dados não está atualizado para esta "
                                         "versão do sistema. Procure o administrador do sistema.")});
    janela->close();
    QApplication::processEvents();
}

// The report as a user runs it through the loaded library: hand-over,
// DBSync, the window modeless, the period typed, "&Visualiza", the preview
// paged through and closed, the window closed, LibExit.
TEST(LibraryReportTest, FiltersTypedVisualizaPreviewPagedAndClosed)
{
    HostDatabase host(nullptr, QStringLiteral("GERENTE"));
    QFile fixture(QStringLiteral(ORVEX_FIXTURES_DIR "/ven111.sql"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    host.exec(fixture.readAll().toStdString());
    // Forty more orders of agent 25 in May, each on a price table of its
    // own: forty more lines, more than a page.
    host.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
              "INSERT INTO orvex_ven__tabela_preco SELECT 100 + i, 1, 100 + i, 'Tabela ' || i FROM n");
    host.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
              "INSERT INTO orvex_ven__pedido SELECT 100 + i, 1000 + i, 9, 1, 25, 1, 1, 1, 100 + i, 'GERENTE', "
              "'2024-05-09 00:00:00', '2024-05-10 00:00:00' FROM n");
    host.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
              "INSERT INTO orvex_ven__item_pedido SELECT 100 + i, 100 + i, 1, NULL, 3, 1, 1, 10 FROM n");
    host.exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
        "INSERT INTO orvex_mat__nota_saida SELECT 100 + i, 9000 + i, 1, 100 + i, 1, 'E', '2024-05-10 00:00:00' FROM n");
    host.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
              "INSERT INTO orvex_ven__item_saida_produto SELECT 100 + i, 100 + i, 1, 'U', 1, 1, 10 FROM n");
    host.session->setEmpresa(1);

    // This is the library as hosts get it, so the test uses no hooks and works through the entry
    // points and the widgets alone.
    LoadedLibrary lib(VEN111_LIBRARY);
    orvex::host::writeHandOver(
        *host.connection,
        {{QStringLiteral("LANGUAGE"), QStringLiteral("1")}, {QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1")}});
    const orvex::host::LentHandle handle(*host.connection);
    lib.DBSync(0, handle.get(), 0);
    lib.Ex_F_RComissoesFaturamentoLiquidacao(0, 0);
    ASSERT_EQ(reportWindows().size(), 1);
    QWidget* janela = reportWindows().first();
    janela->activateWindow();
    // Typed keys need an active window to reach the fields reliably, so the test stops here if the
    // window never becomes active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(janela));

    for (const auto& [editor, text] :
         {std::pair{"edtDataFatIni", "01052024"}, std::pair{"edtDataFatFim", "31052024"}}) {
        auto* w = janela->findChild<QLineEdit*>(QString::fromLatin1(editor));
        ASSERT_NE(w, nullptr) << editor;
        QTest::mouseClick(w, Qt::LeftButton);
        // Selecting everything first makes the typed digits replace what the field already holds.
        // They are day, month and year: "31052024" is 31 May 2024.
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w, QString::fromLatin1(text));
    }

    QStringList paginas;
    // The preview opens once the report's statements have run aside.
    const orvex::test::WhenReady shown(
        [] { return windowsOf("TF_Preview").size() == 1; },
        [&] {
            const QList<QWidget*> previews = windowsOf("TF_Preview");
            QWidget* preview = previews.first();
            auto* status = preview->findChild<QLabel*>(QStringLiteral("L_Status"));
            auto* proxima = preview->findChild<QAbstractButton*>(QStringLiteral("SpeedButton5"));
            // A failed ASSERT leaves only this lambda, not the test. The later check that paginas
            // holds two entries catches that case.
            ASSERT_TRUE(status && proxima);
            // The preview reports the page and the count once the pages are ready.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return status->text().startsWith(QStringLiteral("Página")) && !status->text().contains(u'?'); },
                10000));
            paginas << status->text();
            QTest::mouseClick(proxima, Qt::LeftButton);
            // The page changes some time after the click, so the test waits until the text differs
            // from the one recorded for page 1.
            EXPECT_TRUE(QTest::qWaitFor([&] { return status->text() != paginas.first(); }, 5000));
            paginas << status->text();
            auto* sair = preview->findChild<QAbstractButton*>(QStringLiteral("B_Sair"));
            ASSERT_NE(sair, nullptr);
            QTest::mouseClick(sair, Qt::LeftButton);
        });
    auto* visualiza = janela->findChild<QAbstractButton*>(QStringLiteral("B_Visualiza"));
    ASSERT_NE(visualiza, nullptr);
    // The two page texts are expected right after this click, so the preview is opened, paged and
    // closed before it returns. The waiter above therefore has to be in place first.
    QTest::mouseClick(visualiza, Qt::LeftButton);

    ASSERT_EQ(paginas.size(), 2);
    EXPECT_TRUE(paginas[0].startsWith(QStringLiteral("Página 1 de "))) << paginas[0].toStdString();
    // Section 3 onwards is what follows "Página 1 de ", so the count is taken from the first text:
    // "Página 1 de 3" requires "Página 2 de 3" here.
    EXPECT_EQ(paginas[1], QStringLiteral("Página 2 de ") + paginas[0].section(u' ', 3));
    EXPECT_TRUE(windowsOf("TF_Preview").isEmpty()) << "the preview is released when it closes";
    janela->close();
    QApplication::processEvents();
    lib.LibExit();
}

// The library as hosts get it: nothing but the three entry points.
TEST(LibraryExportsTest, OnlyTheThreeEntryPointsAreExported)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"),
             {QStringLiteral("-D"), QStringLiteral("--defined-only"), QStringLiteral(VEN111_LIBRARY)});
    ASSERT_TRUE(nm.waitForFinished(60000)) << "nm did not run";
    ASSERT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().toStdString();
    QStringList names;
    // A defined symbol is printed as address, type letter and name, so lines without exactly three
    // parts are skipped. The names are then sorted, which keeps the comparison independent of nm's
    // order.
    for (const QByteArray& line : nm.readAllStandardOutput().split('\n'))
        if (const QList<QByteArray> parts = line.simplified().split(' '); parts.size() == 3)
            names << QString::fromLatin1(parts[2]);
    names.sort();
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("DBSync"), QStringLiteral("Ex_F_RComissoesFaturamentoLiquidacao"),
                           QStringLiteral("LibExit")}));
}

TEST(LibraryReloadTest, LoadRunExitUnloadTwiceInOneProcess)
{
    // One host database serves both rounds, so the second load meets a connection that the first
    // has already used and left.
    HostDatabase host;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        LoadedLibrary lib(VEN111_LIBRARY);
        orvex::host::writeHandOver(
            *host.connection,
            {{QStringLiteral("LANGUAGE"), QStringLiteral("2")}, {QStringLiteral("SERVER NAME"), QStringLiteral("x")}});
        const orvex::host::LentHandle handle(*host.connection);
        lib.DBSync(0, handle.get(), 0);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(host.native(), "SELECT count(*) FROM orvex__orvex_session", -1, &s, nullptr);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(s, 0), 0) << "the hand-over rows are consumed";
        sqlite3_finalize(s);

        lib.Ex_F_RComissoesFaturamentoLiquidacao(0, 0);
        ASSERT_EQ(reportWindows().size(), 1);
        EXPECT_TRUE(reportWindows().first()->isVisible());

        // The modeless window is left open on purpose. LibExit must destroy it while the library
        // is loaded, because the code of its class goes away with the unload.
        lib.LibExit();
        EXPECT_EQ(lib.unload(), 0);
        // RTLD_NOLOAD returns a handle only if the library is already in the process and never
        // loads it, so null proves that it is gone. Otherwise the second round would run on the
        // state of the first.
        EXPECT_EQ(::dlopen(VEN111_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library stayed loaded";
        EXPECT_TRUE(reportWindows().isEmpty()) << "a modeless window outlived the library";
        // The host's connection is still open, and its functions are its
        // own: nothing points into the unloaded library.
        EXPECT_EQ(sqlite3_exec(host.native(), "SELECT upper('ação') || orvex_concat('a', NULL) FROM dual", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(host.native());
    }
}

} // namespace
