// The shared data module: the grid pack's translation file beside the
// host's executable, and what a login of the module's own sets up in the
// session (role, national-language settings, current company).

#include "data/HostDatabase.h"
#include "data/U_Datamodule_Library.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/sqlite/SqliteEngine.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using orvex::test::HostDatabase;

namespace {

// Builds TDataModule_Library on temporary folders and checks it at three points: after
// construction with a translation file, after its connect handler is run by hand on a lent
// connection, and after a full login through Database1.Open(). AfterConnectTest lends
// HostDatabase's connection and calls the handler through OwnLoginModule, so the results can be
// read from host.session. OwnLoginTest writes a database file and lets the module log in itself,
// so there the result depends on the preparer installed in the default Session. The role password
// and the preparer are process-wide state, which the fixtures set before a login and undo in
// TearDown.
TEST(DataModuleTest, TranslationFileSelectsTheSecondLanguageClampedToTheFile)
{
    // The expected index is position 1 held to the last section of the file: three sections give
    // 1, one section gives 0, and none gives -1. A file without sections still makes the localiser
    // active, but a key ahead of the first section is not found and the built-in text comes back.
    const struct {
        const char* name;
        std::optional<QByteArray> file; // nullopt: no file
        bool active;
        int index;
        QString gridText; // the text of key "Grid.NoData" as the localiser gives it
    } cases[] = {
        {"no file", std::nullopt, false, -1, QStringLiteral("<built-in>")},
        {"one language", QByteArray("[Portuguese]\nGrid.NoData=<Sem dados>\n"), true, 0, QStringLiteral("<Sem dados>")},
        {"three languages",
         QByteArray("; grid texts\n[Portuguese]\nGrid.NoData=<Sem dados>\n\n[Spanish]\nGrid.NoData = <Sin datos> \n"
                    "[English]\nGrid.NoData=<No data>\n"),
         true, 1, QStringLiteral("<Sin datos>")},
        {"no language", QByteArray("Grid.NoData=<orphan>\n"), true, -1, QStringLiteral("<built-in>")},
    };
    for (const auto& c : cases) {
        QTemporaryDir folder;
        if (c.file) {
            // The file must be on disk before the module is constructed, because the constructor
            // is the only place that receives the folder. Leaving this block closes the file and
            // flushes the text.
            QFile f(folder.filePath(QStringLiteral("traducaodevexpress.ini")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(*c.file);
        }
        TDataModule_Library module(nullptr, folder.path());
        EXPECT_EQ(module.cxLocalizer.Active(), c.active) << c.name;
        EXPECT_EQ(module.cxLocalizer.LanguageIndex(), c.index) << c.name;
        EXPECT_EQ(module.cxLocalizer.Text(QStringLiteral("Grid.NoData"), QStringLiteral("<built-in>")), c.gridText)
            << c.name;
        EXPECT_FALSE(module.Database1.Connected()) << "the connection stays closed";
        // The dispatcher's language is 1 in all four cases, so it does not follow the index taken
        // from the grid file.
        EXPECT_EQ(module.siLangDispatcher_Main.ActiveLanguage(), 1);
    }
}

// Exposes the after-connect handler, which runs only after a login of the
// module's own; here it runs on a prepared host connection.
class OwnLoginModule : public TDataModule_Library {
public:
    using TDataModule_Library::TDataModule_Library;
    void RunAfterConnect() { Database1AfterConnect(Database1); }
};

class AfterConnectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("ORVEX_ROLE_PASSWORD", "s3nha-do-papel", 1);
        // Lending a handle does not fire AfterConnect, so each test can arrange parameters and
        // environment first and then decide when the handler runs.
        module.Database1.SetHandle(host.connection.get());
    }
    void TearDown() override
    {
        // The connection belongs to host; the module only lets go of it here, without closing it.
        module.Database1.SetHandle(nullptr);
        ::unsetenv("ORVEX_ROLE_PASSWORD");
        ::unsetenv("ORVEX_HOST_SETTINGS");
    }

    // Members are destroyed in reverse order, so the host and its connection outlive the module
    // that borrowed it.
    HostDatabase host;
    QTemporaryDir folder;
    OwnLoginModule module{nullptr, folder.path()};
};

TEST_F(AfterConnectTest, EnablesTheRoleSetsTheNlsParametersAndTheDefaultCompany)
{
    // Company 1 is the fallback when the parameter is absent, blank, not numeric or not finite;
    // blanks around a number are ignored, so " 12 " gives 12.
    const struct {
        std::optional<QString> defaultCompany;
        double expected;
    } cases[] = {
        {std::nullopt, 1},
        {QStringLiteral(""), 1},
        {QStringLiteral("abc"), 1},
        {QStringLiteral("7"), 7},
        {QStringLiteral(" 12 "), 12},
        // no number either: NaN and infinity
        {QStringLiteral("nan"), 1},
        {QStringLiteral("inf"), 1},
        {QStringLiteral("-inf"), 1},
    };
    for (const auto& c : cases) {
        QStringList params{QStringLiteral("SERVER NAME=demo.db"), QStringLiteral("USER NAME=demo")};
        if (c.defaultCompany)
            params << QStringLiteral("DEFAULT COMPANY=") + *c.defaultCompany;
        module.Database1.setParams(params);
        // Clears the company left by the previous case; otherwise a handler that set nothing could
        // pass on an old 1.
        host.session->setEmpresa(std::nullopt);
        module.RunAfterConnect();
        EXPECT_TRUE(host.session->roleEnabled());
        EXPECT_TRUE(host.session->nlsParametersSet());
        EXPECT_EQ(host.session->empresa(), std::optional<double>(c.expected))
            << (c.defaultCompany ? c.defaultCompany->toStdString() : "absent");
    }
}

TEST_F(AfterConnectTest, RolePasswordComesFromTheSettingsFileWhenTheEnvironmentHasNone)
{
    ::unsetenv("ORVEX_ROLE_PASSWORD");
    const QString settings = folder.filePath(QStringLiteral("host.ini"));
    {
        // The inner block closes the file, so its text is written out before the lookup reads it.
        QFile f(settings);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[roles]\nORVEX_USER=s3nha-do-papel\n");
    }
    ::setenv("ORVEX_HOST_SETTINGS", settings.toLocal8Bit().constData(), 1);
    // The environment changed after the fixture had built the module, so the password has to be
    // looked up at the time of the call and not in the constructor.
    EXPECT_EQ(SenhaPapelOrvexUser(), QStringLiteral("s3nha-do-papel"));
    // The host checks the same installation setting: the role is enabled.
    module.RunAfterConnect();
    EXPECT_TRUE(host.session->roleEnabled());
}

TEST_F(AfterConnectTest, WithoutARolePasswordNothingFurtherRunsAndNothingLeaks)
{
    ::unsetenv("ORVEX_ROLE_PASSWORD");
    ::setenv("ORVEX_HOST_SETTINGS", folder.filePath(QStringLiteral("missing.ini")).toLocal8Bit().constData(), 1);
    try {
        module.RunAfterConnect();
        ADD_FAILURE() << "logged in without a role password";
    } catch (const std::runtime_error& e) {
        // The message has to name the variable to set, so that whoever installs the program knows
        // what is missing.
        EXPECT_NE(std::string(e.what()).find("ORVEX_ROLE_PASSWORD"), std::string::npos) << e.what();
    }
    // The role comes first in the handler: when it fails, neither the NLS call nor the company is
    // reached.
    EXPECT_FALSE(host.session->roleEnabled());
    EXPECT_FALSE(host.session->nlsParametersSet());
    EXPECT_FALSE(host.session->empresa().has_value());
}

TEST_F(AfterConnectTest, ARolePasswordThatWouldChangeTheStatementIsRefusedUnshown)
{
    ::setenv("ORVEX_ROLE_PASSWORD", "a\"; drop", 1);
    try {
        module.RunAfterConnect();
        ADD_FAILURE() << "a password that changes the statement was used";
    } catch (const std::exception& e) {
        // The value itself must not be echoed; finding "drop" in the message would mean that it
        // was.
        EXPECT_EQ(std::string(e.what()).find("drop"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(host.session->roleEnabled());
}

// A login of the module's own on a host database file: the host's
// connection preparer gives the new connection the host's functions and
// session tables before the after-connect handler runs on it.
class OwnLoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("ORVEX_ROLE_PASSWORD", "s3nha-do-papel", 1);
        ASSERT_TRUE(folder.isValid());
        file = folder.filePath(QStringLiteral("host.db"));
        // An own login refuses a file that does not exist, so the file and its schema are made
        // here. This connection ends with SetUp, and functions registered on one SQLite connection
        // do not carry over to the next.
        auto created = orvex::db::sqlite::Open(file);
        orvex::db::Connection::TrustedSetUp trusted(*created);
        orvex::host::createHostSchema(orvex::db::sqlite::Handle(*created));
        // Company 7 differs from the fallback 1, so a parameter that was ignored would show.
        module.Database1.setParams({QStringLiteral("SERVER NAME=") + file, QStringLiteral("USER NAME=demo"),
                                    QStringLiteral("DEFAULT COMPANY=7")});
    }
    void TearDown() override
    {
        // The default Session outlives the test, while a preparer may hold references to the
        // test's locals; it must be gone before the next login.
        orvex::db::Session::Default().setConnectionPreparer(nullptr);
        ::unsetenv("ORVEX_ROLE_PASSWORD");
    }
    QString scalar(const QString& sql, const QString& field)
    {
        // The query finds the module's connection through the alias, so this works only while
        // Database1 is registered under DataBaseAlias.
        orvex::db::Query q(QString::fromLatin1(DataBaseAlias));
        q.SQL().Add(sql);
        q.Open();
        return q.FieldByName(field).AsString();
    }

    QTemporaryDir folder;
    QString file;
    // Declared after folder and so destroyed before it: the module is gone when the directory is
    // removed.
    TDataModule_Library module{nullptr, folder.path()};
};

TEST_F(OwnLoginTest, TheHostsPreparerLetsTheAfterConnectHandlerSetUpTheSession)
{
    // Has to be installed before Open, since the login calls the preparer between connecting and
    // the after-connect handler.
    orvex::host::installHostConnectionPreparer(orvex::db::Session::Default());
    module.Database1.Open(); // raises if the role, the NLS call or the company failed
    ASSERT_TRUE(module.Database1.Connected());
    EXPECT_EQ(scalar(QStringLiteral("select user from dual"), QStringLiteral("USER")), QStringLiteral("DEMO"));
    EXPECT_EQ(scalar(QStringLiteral("select ORVEX.PKG_ORVEX.GET_EMPRESA e from dual"), QStringLiteral("E")),
              QStringLiteral("7"));
}

TEST_F(OwnLoginTest, RoleNlsAndCompanyReachTheSessionOfThePreparedConnection)
{
    // The preparer hands the new HostSession out through this variable, because the connection is
    // created inside Open and the test has no other hold on its session.
    std::shared_ptr<orvex::host::HostSession> session;
    orvex::db::Session::Default().setConnectionPreparer([&](orvex::db::Connection& c, const orvex::db::Database& d) {
        session = orvex::host::prepareHostConnection(c, d.paramValue(QStringLiteral("USER NAME")));
    });
    module.Database1.Open();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->user(), QStringLiteral("DEMO"));
    EXPECT_TRUE(session->roleEnabled());
    EXPECT_TRUE(session->nlsParametersSet());
    EXPECT_EQ(session->empresa(), std::optional<double>(7));
}

TEST_F(OwnLoginTest, WithoutAPreparerTheHostsFunctionsAreMissing)
{
    try {
        module.Database1.Open();
        ADD_FAILURE() << "the role was set on an unprepared connection";
    } catch (const orvex::db::DatabaseError& e) {
        // 904 is Oracle's "invalid identifier": without the preparer the role function does not
        // exist on the new connection. The message must also leave out the password that the
        // failed statement carried.
        EXPECT_EQ(e.oraCode(), 904) << e.what();
        EXPECT_EQ(std::string(e.what()).find("s3nha"), std::string::npos) << e.what();
    }
}

} // namespace
