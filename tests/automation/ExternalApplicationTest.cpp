// Opening a document for the user: the program found on PATH, started with
// the document as one argument (fake programs record what they receive).

#include "platform/automation/AutomationError.h"
#include "platform/automation/ExternalApplication.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gmock/gmock.h>

using namespace orvex::automation;
using ::testing::ElementsAre;

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class ExternalApplicationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_bin.isValid());
        m_path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(m_bin.path()));
    }
    void TearDown() override { qputenv("PATH", m_path); }

    // A program that writes its arguments, one a line, to NAME.args.
    void fake(const QString& name)
    {
        QFile f(m_bin.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.part\"\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // What the fake program received, once it has run.
    QStringList received(const QString& name, int expected)
    {
        QDeadlineTimer deadline(10000);
        QStringList lines;
        while (!deadline.hasExpired()) {
            QFile f(m_bin.filePath(name + QStringLiteral(".part")));
            if (f.open(QIODevice::ReadOnly)) {
                lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                if (lines.size() >= expected)
                    return lines;
            }
            QThread::msleep(20);
        }
        return lines;
    }

    QTemporaryDir m_bin;
    QByteArray m_path;
};

TEST_F(ExternalApplicationTest, CalcGetsThePathAsOneArgument)
{
    fake(QStringLiteral("libreoffice"));
    fake(QStringLiteral("soffice"));
    const ExternalApplication calc = ExternalApplication::spreadsheet();
    EXPECT_EQ(calc.program(), m_bin.filePath(QStringLiteral("libreoffice")));
    const QString doc = QStringLiteral("/tmp/Relatórios de 'março'/a b;$(x).xlsx");
    calc.open(doc);
    EXPECT_THAT(received(QStringLiteral("libreoffice"), 2), ElementsAre(QStringLiteral("--calc"), doc));

    fake(QStringLiteral("localc")); // preferred when present
    EXPECT_EQ(ExternalApplication::spreadsheet().program(), m_bin.filePath(QStringLiteral("localc")));
    EXPECT_TRUE(ExternalApplication::spreadsheet().arguments().isEmpty());
}

TEST_F(ExternalApplicationTest, DesktopOpenerGetsTheAddress)
{
    EXPECT_THROW(ExternalApplication::spreadsheet(), AutomationError);
    EXPECT_THROW(ExternalApplication::desktopOpener(), AutomationError);
    fake(QStringLiteral("xdg-open"));
    const QString url = FileUrl(QStringLiteral("/tmp/Relatório de março.xlsx"));
    EXPECT_EQ(url, QStringLiteral("file:///tmp/Relatório de março.xlsx"));
    ExternalApplication::desktopOpener().open(url);
    EXPECT_THAT(received(QStringLiteral("xdg-open"), 1), ElementsAre(url));
}

TEST(FileUrl, BackslashesBecomeSlashesAndNothingIsEscaped)
{
    EXPECT_EQ(FileUrl(QStringLiteral("C:\\Relatórios\\a b.xlsx")), QStringLiteral("file:///C:/Relatórios/a b.xlsx"));
    EXPECT_EQ(FileUrl(QStringLiteral("rel%20a#1.xlsx")), QStringLiteral("file:///rel%20a#1.xlsx"));
}

} // namespace
