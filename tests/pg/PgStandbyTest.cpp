// Reports on a streaming hot standby, on the pair of a primary and its
// standby that ctest starts (scripts/pg-cluster.sh start-pair): VEN111
// gives there exactly what it gives on the primary; sessions of several
// users on the standby stay apart; a URI that names several hosts lands
// where its target_session_attrs asks; a write shows the database's own
// message in the error window.

#include "PgPair.h"
#include "ToolRun.h"
#include "Ven111Rows.h"
#include "library/LoadedLibrary.h"
#include "library/ModalWatcher.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using orvex::test::kVen111Runs;
using orvex::test::ModalWatcher;
using orvex::test::pgOnHosts;
using orvex::test::PgPairTest;
using orvex::test::runTool;
using orvex::test::ToolRun;
using orvex::test::Ven111Filters;

namespace {

const char* const kReadOnlyMessage = "O banco de dados está disponível somente para consulta. Esta operação precisa "
                                     "do servidor principal: procure o administrador do sistema.";

// Which server a session runs on, as orvex-sql prints it.
const char* const kWhichServer =
    "select case when pg_is_in_recovery() then 'standby' else 'primary' end servidor from dual";

int detailRows(const QByteArray& json)
{
    return int(QJsonDocument::fromJson(json).object().value(QStringLiteral("detail")).toArray().size());
}

// The report written on the standby, and through a URI that prefers a
// standby, is the primary's, byte for byte, with and without a team filter.
TEST_F(PgPairTest, Ven111OnTheStandbyIsThePrimarysReport)
{
    const QString preferStandby =
        pgOnHosts(pgDb.uri(), {primaryHost(), standbyHost()}, QString(), QStringLiteral("prefer-standby"));
    for (const QStringList& args : kVen111Runs) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const ToolRun onPrimary = runTool(ORVEX_REPORT_PROGRAM, args, pgDb.uri());
        ASSERT_EQ(onPrimary.exitCode, 0) << onPrimary.err.toStdString();
        EXPECT_GT(detailRows(onPrimary.file), 0) << "a case without rows compares nothing";
        for (const QString& where : {standby(), preferStandby}) {
            const ToolRun r = runTool(ORVEX_REPORT_PROGRAM, args, where);
            EXPECT_EQ(r.exitCode, 0) << where.toStdString() << ": " << r.err.toStdString();
            EXPECT_EQ(r.file.toStdString(), onPrimary.file.toStdString()) << where.toStdString();
        }
    }
}

// Two users' sessions on the standby at once, their filter values written
// in turn: each runs the report it would run alone.
TEST_F(PgPairTest, TwoUsersOnOneStandbyAtOnceNeverMix)
{
    const struct {
        const char* user;
        const char* team;
        Ven111Filters filters;
    } users[] = {
        {"GERENTE", "7", {0, {2024, 4, 1}, {2024, 5, 31}, true}},
        {"VENDEDOR", "12", {0, {2024, 4, 1}, {2024, 5, 31}, true}},
    };
    const auto writeTeam = [](const QString& alias, const char* team) {
        orvex::db::Query insert(alias);
        insert.SQL().Add(QStringLiteral("INSERT INTO ORVEX.CLAUSULA_IN ( CHAVE , CARACTER ) VALUES ( 10 , :DADOS )"));
        insert.ParamByName(QStringLiteral("DADOS")).setAsString(QString::fromLatin1(team));
        insert.ExecSQL();
    };
    // The detail rows, a line "--", the summary rows.
    const auto report = [](const QString& alias, const Ven111Filters& f) {
        return orvex::test::ven111Rows(alias, "detail", f) + QStringList{QStringLiteral("--")}
        + orvex::test::ven111Rows(alias, "summary", f);
    };
    QStringList alone[2];
    for (int i = 0; i < 2; ++i) {
        orvex::test::HostSessionDb session(standby(), QString::fromLatin1(users[i].user), QStringLiteral("Sozinho"));
        writeTeam(QStringLiteral("Sozinho"), users[i].team);
        alone[i] = report(QStringLiteral("Sozinho"), users[i].filters);
        EXPECT_GT(alone[i].indexOf(QStringLiteral("--")), 0) << users[i].user << " has no detail rows to compare";
    }
    ASSERT_NE(alone[0], alone[1]) << "the two users' reports must differ for a mix to show";

    orvex::test::HostSessionDb a(standby(), QString::fromLatin1(users[0].user), QStringLiteral("SessaoA"));
    orvex::test::HostSessionDb b(standby(), QString::fromLatin1(users[1].user), QStringLiteral("SessaoB"));
    writeTeam(QStringLiteral("SessaoA"), users[0].team);
    writeTeam(QStringLiteral("SessaoB"), users[1].team);
    EXPECT_EQ(report(QStringLiteral("SessaoA"), users[0].filters), alone[0]);
    EXPECT_EQ(report(QStringLiteral("SessaoB"), users[1].filters), alone[1]);
    // One session clears its filter values; the other keeps its own.
    orvex::db::Query clear(QStringLiteral("SessaoA"));
    clear.SQL().Add(QStringLiteral("DELETE ORVEX.CLAUSULA_IN WHERE CHAVE = 10"));
    clear.ExecSQL();
    EXPECT_EQ(report(QStringLiteral("SessaoB"), users[1].filters), alone[1]);
}

// libpq picks among the hosts of a URI by its target_session_attrs: a
// standby when one is up, else the primary, with prefer-standby.
TEST_F(PgPairTest, AUriOfSeveralHostsLandsWhereItsSessionAttributesAsk)
{
    const QString nowhere = QStringLiteral("/tmp/orvex-no-such-server");
    const struct {
        QStringList hosts;
        const char* attrs;
        const char* lands; // or, with exit 1, the message
        int exitCode;
    } cases[] = {
        {{primaryHost(), standbyHost()}, "prefer-standby", "standby", 0},
        {{standbyHost(), primaryHost()}, "prefer-standby", "standby", 0},
        {{nowhere, primaryHost()}, "prefer-standby", "primary", 0},
        {{primaryHost(), standbyHost()}, "read-only", "standby", 0},
        {{primaryHost(), standbyHost()}, "any", "primary", 0},
        {{primaryHost()}, "read-only", "session is not read-only", 1},
    };
    for (const auto& c : cases) {
        const QString uri = pgOnHosts(pgDb.uri(), c.hosts, QString(), QString::fromLatin1(c.attrs));
        SCOPED_TRACE(uri.toStdString());
        const ToolRun r = runTool(ORVEX_SQL_CONSOLE, {"--db", "{db}", "--user", "GERENTE", kWhichServer}, uri);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        if (c.exitCode == 0)
            EXPECT_EQ(r.out.toStdString(), std::string("SERVIDOR\n") + c.lands + "\n") << r.err.toStdString();
        else
            EXPECT_TRUE(r.err.contains(QLatin1String(c.lands))) << r.err.toStdString();
    }
    // The other tools read there too: the database described is the same.
    const ToolRun onPrimary = runTool(ORVEX_DEMO_INFO, {"--db", "{db}"}, pgDb.uri());
    const ToolRun onStandby =
        runTool(ORVEX_DEMO_INFO, {"--db", "{db}"},
                pgOnHosts(pgDb.uri(), {primaryHost(), standbyHost()}, QString(), QStringLiteral("prefer-standby")));
    EXPECT_EQ(onPrimary.exitCode, 0) << onPrimary.err.toStdString();
    EXPECT_EQ(onStandby.exitCode, 0) << onStandby.err.toStdString();
    EXPECT_EQ(onStandby.out.toStdString(), onPrimary.out.toStdString());
}

// The library lent a connection made from a URI that prefers a standby:
// DBSync takes it, the library's statements run on the standby, and a
// statement that would write shows the database's refusal in the error
// window, once, the connection still usable after it.
TEST_F(PgPairTest, TheLibraryRunsOnTheStandbyAndAWriteShowsTheDatabasesMessage)
{
    auto host = orvex::host::openHostDatabase(
        pgOnHosts(pgDb.uri(), {primaryHost(), standbyHost()}, QString(), QStringLiteral("prefer-standby")),
        QStringLiteral("GERENTE"));
    auto lib = std::make_unique<orvex::test::LoadedLibrary>(VEN111_TESTHOOKS_LIBRARY);
    ASSERT_NE(lib->hooks, nullptr);
    {
        const orvex::host::LentHandle handle(*host.connection);
        lib->DBSync(0, handle.get(), 0);
    }
    EXPECT_STREQ(lib->hooks->FieldDisplayText(kWhichServer, "", ',', '.'), "standby");

    ModalWatcher watcher;
    lib->hooks->ExecInHandler("insert into ORVEX_FIS.EMPRESA (codigo_empresa, razao_social) values (99, 'Nova')");
    QApplication::processEvents();
    EXPECT_EQ(watcher.seen, QStringList{QStringLiteral("window:Mensagem:") + QString::fromUtf8(kReadOnlyMessage)});
    EXPECT_STREQ(lib->hooks->FieldDisplayText("select user || '@' || count(*) from ORVEX_FIS.EMPRESA", "", ',', '.'),
                 "GERENTE@3");
    lib->LibExit();
    lib.reset();
}

// Reads the rows of each lookup dialog that comes up, then cancels it.
class LookupReader {
public:
    LookupReader()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            QStringList rows;
            if (const auto* grid = modal->findChild<QAbstractItemView*>(); grid && grid->model()) {
                const QAbstractItemModel* model = grid->model();
                for (int r = 0; r < model->rowCount(); ++r) {
                    QStringList cells;
                    for (int c = 0; c < model->columnCount(); ++c)
                        cells << model->index(r, c).data().toString();
                    rows << cells.join(QLatin1Char('|'));
                }
            }
            seen << modal->windowTitle() + QLatin1Char('\n') + rows.join(QLatin1Char('\n'));
            modal->close();
        });
        m_timer.start(10);
    }
    QStringList seen;

private:
    QTimer m_timer;
};

// The report window's lookups on the standby show the primary's rows: the
// teams of the user, the agents of all his teams and of the team typed
// (written to the session's filter values first).
TEST_F(PgPairTest, TheReportWindowsLookupsOnTheStandbyShowThePrimarysRows)
{
    auto lib = std::make_unique<orvex::test::LoadedLibrary>(VEN111_TESTHOOKS_LIBRARY);
    ASSERT_NE(lib->hooks, nullptr);
    QStringList shown[2];
    const QString where[2] = {pgDb.uri(), standby()};
    for (int i = 0; i < 2; ++i) {
        auto host =
            orvex::host::openHostSession(where[i], QStringLiteral("GERENTE"), QStringLiteral("1"), QStringLiteral("1"));
        const orvex::host::LentHandle handle(*host.connection);
        lib->DBSync(0, handle.get(), 0);
        lib->Ex_F_RComissoesFaturamentoLiquidacao(0, 0);
        auto* janela = qobject_cast<QWidget*>(lib->hooks->ReportWindow());
        ASSERT_NE(janela, nullptr);
        auto* equipes = janela->findChild<QAbstractButton*>(QStringLiteral("SpeedButton1"));
        auto* agentes = janela->findChild<QAbstractButton*>(QStringLiteral("B_Agente"));
        auto* equipe = janela->findChild<QPlainTextEdit*>(QStringLiteral("mmEquipe"));
        ASSERT_TRUE(equipes && agentes && equipe);
        LookupReader reader;
        QTest::mouseClick(equipes, Qt::LeftButton);
        QTest::mouseClick(agentes, Qt::LeftButton);
        equipe->setPlainText(QStringLiteral("7"));
        QTest::mouseClick(agentes, Qt::LeftButton);
        QApplication::processEvents();
        shown[i] = reader.seen;
        janela->close();
        QApplication::processEvents();
    }
    ASSERT_EQ(shown[0].size(), 3) << shown[0].join(u'\n').toStdString();
    for (const QString& lookup : shown[0])
        EXPECT_FALSE(lookup.section(u'\n', 1).isEmpty()) << "a lookup without rows: " << lookup.toStdString();
    EXPECT_NE(shown[0][1], shown[0][2]) << "the team typed narrows the agents";
    EXPECT_EQ(shown[1], shown[0]);
    lib->LibExit();
}

} // namespace
