// Opening a document for the user: the program found on PATH, started with
// the document as one argument (fake programs record what they receive).

#include "platform/automation/ExternalApplication.h"
#include "platform/automation/AutomationError.h"

#include "support/FakePrograms.h"

#include <gmock/gmock.h>

using namespace orvex::automation;
using ::testing::ElementsAre;

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class ExternalApplicationTest : public ::testing::Test {
protected:
    QString bin(const QString& name) const { return m_programs.path(name); }
    orvex::test::FakePrograms m_programs;
};

TEST_F(ExternalApplicationTest, CalcGetsThePathAsOneArgument)
{
    m_programs.add(QStringLiteral("libreoffice"));
    m_programs.add(QStringLiteral("soffice"));
    const ExternalApplication calc = ExternalApplication::spreadsheet();
    EXPECT_EQ(calc.program(), bin(QStringLiteral("libreoffice")));
    const QString doc = QStringLiteral("/tmp/Relatórios de 'março'/a b;$(x).xlsx");
    calc.open(doc);
    EXPECT_THAT(m_programs.received(QStringLiteral("libreoffice"), 2), ElementsAre(QStringLiteral("--calc"), doc));

    m_programs.add(QStringLiteral("localc")); // preferred when present
    EXPECT_EQ(ExternalApplication::spreadsheet().program(), bin(QStringLiteral("localc")));
    EXPECT_TRUE(ExternalApplication::spreadsheet().arguments().isEmpty());
}

TEST_F(ExternalApplicationTest, DesktopOpenerGetsTheAddress)
{
    EXPECT_THROW(ExternalApplication::spreadsheet(), AutomationError);
    EXPECT_THROW(ExternalApplication::desktopOpener(), AutomationError);
    m_programs.add(QStringLiteral("xdg-open"));
    const QString url = FileUrl(QStringLiteral("/tmp/Relatório de março.xlsx"));
    EXPECT_EQ(url, QStringLiteral("file:///tmp/Relatório de março.xlsx"));
    ExternalApplication::desktopOpener().open(url);
    EXPECT_THAT(m_programs.received(QStringLiteral("xdg-open"), 1), ElementsAre(url));
}

TEST(FileUrl, BackslashesBecomeSlashesAndNothingIsEscaped)
{
    EXPECT_EQ(FileUrl(QStringLiteral("C:\\Relatórios\\a b.xlsx")), QStringLiteral("file:///C:/Relatórios/a b.xlsx"));
    EXPECT_EQ(FileUrl(QStringLiteral("rel%20a#1.xlsx")), QStringLiteral("file:///rel%20a#1.xlsx"));
}

} // namespace
