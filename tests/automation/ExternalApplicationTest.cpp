// Opening a document for the user: the program found on PATH, started with
// the document as one argument (fake programs record what they receive).

#include "platform/automation/ExternalApplication.h"
#include "platform/automation/AutomationError.h"

#include "support/FakePrograms.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QUrl>

#include <gmock/gmock.h>

using namespace orvex::automation;
using ::testing::ElementsAre;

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

TEST_F(ExternalApplicationTest, DesktopOpenerGetsTheAddressAndSaysWhenItCannotOpenIt)
{
    EXPECT_THROW(ExternalApplication::spreadsheet(), AutomationError);
    EXPECT_THROW(ExternalApplication::desktopOpener(), AutomationError);
    m_programs.add(QStringLiteral("xdg-open"));
    const QString url = FileUrl(QStringLiteral("/tmp/Relatório de março.xlsx"));
    ExternalApplication::desktopOpener().open(url);
    EXPECT_THAT(m_programs.received(QStringLiteral("xdg-open"), 1), ElementsAre(url));

    // An opener that answers it could not open the document.
    m_programs.add(QStringLiteral("xdg-open"), 2);
    try {
        ExternalApplication::desktopOpener().open(url);
        ADD_FAILURE() << "the opener's failure must be reported";
    } catch (const AutomationError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("(código 2)"));
    }
}

TEST(FileUrl, AbsoluteAndPercentEncoded)
{
    const QString here = QDir::currentPath();
    struct Case {
        QString path, url;
    };
    const Case cases[] = {
        {QStringLiteral("/tmp/Relatório de março.xlsx"),
         QStringLiteral("file:///tmp/Relat%C3%B3rio%20de%20mar%C3%A7o.xlsx")},
        {QStringLiteral("/tmp/rel%20a#1.xlsx"), QStringLiteral("file:///tmp/rel%2520a%231.xlsx")},
        // A bare name lies in the working folder.
        {QStringLiteral("vendas.xlsx"),
         QUrl::fromLocalFile(QDir(here).filePath(QStringLiteral("vendas.xlsx"))).toString(QUrl::FullyEncoded)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileUrl(c.path), c.url);
        EXPECT_EQ(QUrl(c.url).toLocalFile(), QDir(here).absoluteFilePath(c.path)) << "the address names the file";
    }
}

} // namespace
