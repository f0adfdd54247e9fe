// Workbooks written by the writer and read back with openpyxl.

#include "platform/xls/Workbook.h"
#include "support/QtPrinters.h"
#include "support/Xlsx.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>

using orvex::test::ReadXlsx;
using orvex::xls::Workbook;
using orvex::xls::XlsError;
using ::testing::ElementsAre;

namespace {

// Fixture that gives each test its own temporary folder, so the file names used in one test cannot
// collide with those of another and folder listings show just what that test produced.
class WorkbookTest : public ::testing::Test {
protected:
    // A fatal assertion in SetUp keeps the test body from running, so no test goes on to write
    // with paths built from an invalid folder.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Hidden files are included so that a leftover dot-file also shows up in the exact
    // comparisons; subfolders are not listed.
    QStringList entries() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }
    // Removes the folder and its contents when the fixture is destroyed, after the workbooks local
    // to the test body are gone.
    QTemporaryDir m_dir;
};

TEST_F(WorkbookTest, TypedCellsAndSheetsReadBackAsWritten)
{
    Workbook book;
    book.setFileName(path(QStringLiteral("typed.xlsx")));
    // A new workbook already holds one sheet, so the first append returns zero-based index 1.
    EXPECT_EQ(book.appendSheet(), 1);
    book.renameSheet(0, QStringLiteral("Relatório"));
    // Arguments run sheet, column, row, value, all indexes zero-based: (0, 1, 0) is the second
    // cell of the first row.
    book.writeText(0, 0, 0, QStringLiteral("Número"));
    book.writeText(0, 1, 0, QStringLiteral("Código"));
    book.writeText(0, 2, 0, QStringLiteral("Data"));
    book.writeText(0, 3, 0, QStringLiteral("Nome"));
    book.writeNumber(0, 0, 1, 1234.565);
    book.writeInteger(0, 1, 1, 42);
    book.writeDateTime(0, 2, 1, 45322.0, QStringLiteral("dd/mm/yyyy")); // 31/01/2024
    book.writeText(0, 3, 1, QStringLiteral("Açougue São João"));
    book.writeNumber(0, 0, 2, -0.5);
    book.writeInteger(0, 1, 2, -7);
    book.writeDateTime(0, 2, 2, 45322.75, QStringLiteral("dd/mm/yyyy hh:mm:ss")); // 18:00
    // An empty string leaves no text behind: the cell reads back as null, not as an empty string.
    book.writeText(0, 3, 2, QString());
    book.save();

    const auto sheets = ReadXlsx(path(QStringLiteral("typed.xlsx")));
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].Name, QStringLiteral("Relatório"));
    EXPECT_EQ(sheets[1].Name, QStringLiteral("Sheet2"));
    EXPECT_TRUE(sheets[1].Rows.empty());
    EXPECT_THAT(sheets[0].lines(),
                ElementsAre(QStringLiteral("s:Número | s:Código | s:Data | s:Nome"),
                            QStringLiteral("n:1234.565 | n:42 | d:2024-01-31T00:00:00 | s:Açougue São João"),
                            QStringLiteral("n:-0.5 | n:-7 | d:2024-01-31T18:00:00 | null")));
    // Read-back cells are indexed row first, then column, the reverse of the write calls:
    // Rows[1][2] is the cell written at column 2, row 1.
    EXPECT_EQ(sheets[0].Rows[1][2].Format, QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(sheets[0].Rows[2][2].Format, QStringLiteral("dd/mm/yyyy hh:mm:ss"));
    // Only the finished file is left in the folder.
    EXPECT_THAT(entries(), ElementsAre(QStringLiteral("typed.xlsx")));
}

TEST_F(WorkbookTest, SheetsLiveOnBetweenSavesAndCellsDoNot)
{
    Workbook book;
    book.renameSheet(0, QStringLiteral("Dados"));
    book.setFileName(path(QStringLiteral("a.xlsx")));
    book.setColumnWidth(0, 0, 20);
    book.writeText(0, 0, 0, QStringLiteral("primeira"));
    book.save();

    // Clearing drops the column width but keeps the sheet and its name, which is why b.xlsx still
    // has "Dados" without setting it again.
    book.clearSheet(0);
    book.appendSheet();
    book.setFileName(path(QStringLiteral("b.xlsx")));
    // Row 0 is accepted again because the row order starts afresh after the save and clear.
    book.writeText(0, 0, 0, QStringLiteral("segunda"));
    book.save();

    const auto a = ReadXlsx(path(QStringLiteral("a.xlsx")));
    ASSERT_EQ(a.size(), 1u);
    EXPECT_THAT(a[0].lines(), ElementsAre(QStringLiteral("s:primeira")));
    EXPECT_EQ(a[0].Widths.value(QLatin1String("A")).toDouble(), 20.0 + 0.7109375); // openpyxl adds the padding
    const auto b = ReadXlsx(path(QStringLiteral("b.xlsx")));
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].Name, QStringLiteral("Dados"));
    EXPECT_THAT(b[0].lines(), ElementsAre(QStringLiteral("s:segunda")));
    EXPECT_TRUE(b[0].Widths.isEmpty()); // cleared with the sheet
}

TEST_F(WorkbookTest, ClearingAPendingSheetStartsOverAndLeavesTheOldFile)
{
    const QString target = path(QStringLiteral("old.xlsx"));
    {
        // The inner scope destroys the first workbook before a second one targets the same path.
        Workbook first;
        first.setFileName(target);
        first.writeText(0, 0, 0, QStringLiteral("antigo"));
        first.save();
    }
    Workbook book;
    book.setFileName(target);
    book.writeText(0, 0, 0, QStringLiteral("abandonado"));
    book.clearSheet(0);
    // Cells written before the clear must neither touch the existing target nor leave another file
    // beside it; the target is replaced at save.
    EXPECT_THAT(entries(), ElementsAre(QStringLiteral("old.xlsx")));
    EXPECT_THAT(ReadXlsx(target)[0].lines(), ElementsAre(QStringLiteral("s:antigo")));
    // Writing column 1 alone shows that the abandoned cell at column 0 is gone: the row reads back
    // as null, then the new text.
    book.writeText(0, 1, 0, QStringLiteral("novo"));
    book.save();
    EXPECT_THAT(ReadXlsx(target)[0].lines(), ElementsAre(QStringLiteral("null | s:novo")));
}

TEST_F(WorkbookTest, RefusesWhatItCannotWrite)
{
    Workbook book;
    EXPECT_THROW(book.writeText(0, 0, 0, QStringLiteral("x")), XlsError); // no file name yet
    EXPECT_THROW(book.renameSheet(0, QStringLiteral("a/b")), XlsError);
    // Sheet names may have at most 31 characters, so 32 is the shortest length refused.
    EXPECT_THROW(book.renameSheet(0, QString(32, QLatin1Char('x'))), XlsError);
    book.appendSheet();
    // Name clashes ignore case: sheet 0 still has its default name, Sheet1.
    EXPECT_THROW(book.renameSheet(1, QStringLiteral("SHEET1")), XlsError);
    EXPECT_THROW(book.writeNumber(5, 0, 0, 1), XlsError);

    book.setFileName(path(QStringLiteral("ordem.xlsx")));
    book.writeNumber(0, 3, 1, 1);
    book.writeNumber(0, 0, 1, 2); // same row, any column
    // Rows within a sheet must not go backwards: row 1 has been started, so row 0 is refused. The
    // refused calls leave the book usable, and row 0 reads back as four nulls.
    EXPECT_THROW(book.writeNumber(0, 0, 0, 3), XlsError);
    // An xlsx sheet has 1048576 rows, so the last zero-based index is 1048575.
    EXPECT_THROW(book.writeNumber(0, 0, 1048576, 3), XlsError);
    // Once a sheet has cells pending, its name can no longer change.
    EXPECT_THROW(book.renameSheet(0, QStringLiteral("Tarde")), XlsError);
    book.writeNumber(1, 0, 0, 9); // another sheet keeps its own order
    book.save();
    const auto sheets = ReadXlsx(path(QStringLiteral("ordem.xlsx")));
    EXPECT_THAT(sheets[0].lines(),
                ElementsAre(QStringLiteral("null | null | null | null"), QStringLiteral("n:2 | null | null | n:1")));
    EXPECT_THAT(sheets[1].lines(), ElementsAre(QStringLiteral("n:9")));

    // A folder that is not there: refused at the first cell, and again at
    // the save.
    book.setFileName(path(QStringLiteral("falta/pasta.xlsx")));
    // setFileName itself accepts the path; the missing folder is noticed when the first cell needs
    // somewhere to go.
    EXPECT_THROW(book.writeNumber(0, 0, 0, 1), XlsError);
    EXPECT_THROW(book.save(), XlsError);
    EXPECT_THAT(entries(), ElementsAre(QStringLiteral("ordem.xlsx")));
}

} // namespace
