// orvex-host's refusals: bad options and a missing database end it with a
// clear message before anything is loaded or created.

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(OrvexHostTest, RefusesBadOptionsAndAMissingDatabaseWithoutCreatingIt)
{
    QTemporaryDir folder;
    // The temporary folder is new and empty, so a file found at this path afterwards can only have
    // been created during the test.
    const QString missing = folder.filePath(QStringLiteral("missing.db"));
    const struct {
        QStringList args;
        int exitCode;
        const char* message;
    } cases[] = {
        {{QStringLiteral("--db"), missing}, 1, "no host database at"},
        {{QStringLiteral("--language"), QStringLiteral("9")}, 2, "--language takes 1, 2 or 3"},
        {{QStringLiteral("--company"), QStringLiteral("x")}, 2, "--company takes"},
        {{QStringLiteral("--user")}, 2, "--user needs a value"},
        {{QStringLiteral("--bogus")}, 2, "unknown option --bogus"},
    };
    for (const auto& c : cases) {
        QProcess host;
        // The host inherits the environment, with Qt's platform set to offscreen so that it can
        // start on a machine without a display.
        host.setProcessEnvironment([] {
            auto env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            return env;
        }());
        host.start(QStringLiteral(ORVEX_HOST_PROGRAM), c.args);
        // The exit code and the error text mean something only once the process has ended, hence
        // the ASSERT. A missing database ends with 1 and a bad option with 2.
        ASSERT_TRUE(host.waitForFinished(60000)) << c.message;
        EXPECT_EQ(host.exitCode(), c.exitCode) << c.message;
        EXPECT_TRUE(host.readAllStandardError().contains(c.message)) << c.message;
    }
    EXPECT_FALSE(QFileInfo::exists(missing)) << "a database file was created";
}

} // namespace
