// The data grid over a query: rows fetched as shown, columns from the
// fields or of the grid's own, the query following the current row (and
// moving back over rows read without running its statement again), tick
// columns in the query's cache, cell colours and the footer count.

#include "platform/grid/DBGrid.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "platform/forms/Application.h"
#include "platform/grid/DataSource.h"
#include "platform/grid/GridSort.h"
#include "support/QtPrinters.h"

#include <sqlite3.h>

#include <QHeaderView>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace orvex;
using namespace orvex::grid;

namespace {

// Each test gets its own database in memory, a query on it and a grid joined to the query by a
// data source. Members are destroyed in reverse order, so conn, declared first, outlives the
// database object, the query and the grid that work on it.
class GridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        conn = orvex::db::sqlite::Open(QStringLiteral(":memory:"));
        // Row i has codigo i, nome "Item i", ativo 1 for odd i and 0 for even, and sel 0. The
        // expected texts in the tests follow from this rule.
        conn->executeScript(QStringLiteral(
            "create table item as with recursive n(i) as (select 1 union all select i + 1 from n where i < 100000) "
            "select i codigo, 'Item ' || i nome, i % 2 ativo, 0 sel from n"));
        database = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        // conn keeps the ownership and the database object gets a plain pointer. The query was
        // constructed before this object existed; the name Data_Base, given to both, is what joins
        // them.
        database->SetHandle(conn.get());
        forms::Application().Initialize();
        source.SetDataSet(&query);
        grid = std::make_unique<TDBGrid>();
        grid->resize(400, 300);
        grid->SetDataSource(&source);
    }
    // The grid goes first, while the source and query it uses still exist. The query is then
    // closed while its connection is still open.
    void TearDown() override
    {
        grid.reset();
        query.Close();
    }
    // Closes the query and replaces its whole text before opening, so a test can call it
    // repeatedly with the same grid attached.
    void Open(const QString& sql)
    {
        query.Close();
        query.SQL().Clear();
        query.SQL().Add(sql);
        query.Open();
    }
    void ShowGrid()
    {
        grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
        // Lets layout and reads that were put off until the grid is shown finish before a test
        // counts rows or clicks cells.
        QCoreApplication::processEvents();
    }
    // The point is in the viewport's coordinates, so clicks that use it go to viewport(), not to
    // the grid itself.
    QPoint CellCenter(int row, int column) { return grid->visualRect(grid->model()->index(row, column)).center(); }

    std::unique_ptr<db::Connection> conn;
    std::unique_ptr<db::Database> database;
    db::Query query{QStringLiteral("Data_Base")};
    TDataSource source;
    std::unique_ptr<TDBGrid> grid;
};

// The upper bound of two batches shows that opening and showing do not read the 100,000 rows;
// FetchAll does so at the end.
TEST_F(GridTest, ReadsOneScreenOfALargeResultAndMoreAsItScrolls)
{
    Open(QStringLiteral("select codigo, nome from item"));
    ShowGrid();
    const int first = grid->RowCount();
    EXPECT_GT(first, 0);
    EXPECT_LE(first, 2 * TDBGrid::FetchBatch);
    EXPECT_EQ(grid->CellText(0, 1), QStringLiteral("Item 1"));

    grid->setFocus();
    QTest::keyClick(grid.get(), Qt::Key_PageDown);
    QTest::keyClick(grid.get(), Qt::Key_PageDown);
    // Each round scrolls to the end of the rows read so far, which makes the grid read more, so
    // the end moves further down each time.
    for (int i = 0; i < 3; ++i) {
        grid->scrollToBottom();
        QCoreApplication::processEvents();
    }
    EXPECT_GT(grid->RowCount(), first);
    EXPECT_LT(grid->RowCount(), 100000);
    // Row r, counted from 0, holds codigo r + 1, so the last row's code must equal the row count.
    // A skipped or repeated batch would break this.
    EXPECT_EQ(grid->CellText(grid->RowCount() - 1, 0), QString::number(grid->RowCount()));

    grid->FetchAll();
    EXPECT_EQ(grid->RowCount(), 100000);
    EXPECT_EQ(grid->CellText(99999, 1), QStringLiteral("Item 100000"));
}

TEST_F(GridTest, ColumnsFollowTheFieldsUnlessTheGridHasItsOwn)
{
    Open(QStringLiteral("select codigo \"Código\", nome from item where codigo <= 3"));
    ASSERT_EQ(grid->ColumnCount(), 2);
    // The quoted alias keeps its spelling, while the plain column name comes back in capitals, as
    // NOME.
    EXPECT_EQ(grid->Columns(0).Title(), QStringLiteral("Código"));
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("NOME"));
    EXPECT_GT(grid->Columns(1).Width(), 20);

    // The label is set on the query's field and must survive a new opening with another statement,
    // where NOME is again the second field.
    query.Fields(1).setDisplayLabel(QStringLiteral("Nome do item"));
    Open(QStringLiteral("select codigo \"Código\", nome, ativo from item where codigo <= 3"));
    ASSERT_EQ(grid->ColumnCount(), 3);
    EXPECT_EQ(grid->Columns(1).Title(), QStringLiteral("Nome do item"));

    grid->Columns(2).SetVisible(false);
    EXPECT_TRUE(grid->horizontalHeader()->isSectionHidden(2));
    EXPECT_EQ(grid->CellText(1, 2), QStringLiteral("0")) << "a hidden column still reads";

    // Columns of the grid's own are kept and bound by name at each opening.
    grid->ClearColumns();
    TColumn& nome = grid->AddColumn(QStringLiteral("NOME"));
    nome.SetTitle(QStringLiteral("Nome"));
    nome.SetWidth(150);
    // No field has this name. The column stays in the grid with a null Field() and empty cells;
    // bound by position it would show codigo, and CellText(0, 1) would be "1".
    TColumn& missing = grid->AddColumn(QStringLiteral("NAO_EXISTE"));
    Open(QStringLiteral("select nome, codigo from item where codigo <= 3"));
    ASSERT_EQ(grid->ColumnCount(), 2);
    EXPECT_EQ(grid->CellText(2, 0), QStringLiteral("Item 3"));
    EXPECT_EQ(grid->Columns(0).Title(), QStringLiteral("Nome"));
    EXPECT_EQ(grid->Columns(0).Width(), 150);
    EXPECT_EQ(missing.Field(), nullptr);
    EXPECT_EQ(grid->CellText(0, 1), QString());

    query.Close();
    EXPECT_EQ(grid->RowCount(), 0);
    // Closing drops the rows but not the grid's own columns.
    EXPECT_EQ(grid->ColumnCount(), 2);
}

TEST_F(GridTest, TheQueryFollowsTheCurrentRowAndEventsFire)
{
    Open(QStringLiteral("select codigo, nome from item where codigo <= 200"));
    ShowGrid();
    EXPECT_EQ(grid->Row(), 0);
    // Grid rows count from 0 and query records from 1, so row r always goes with record r + 1 in
    // an unsorted grid.
    EXPECT_EQ(query.RecNo(), 1);

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCenter(3, 1));
    EXPECT_EQ(grid->Row(), 3);
    EXPECT_EQ(grid->SelectedIndex(), 1);
    EXPECT_EQ(query.Fields(1).AsString(), QStringLiteral("Item 4"));
    grid->setFocus();
    QTest::keyClick(grid.get(), Qt::Key_Up);
    EXPECT_EQ(query.FieldByName(QStringLiteral("CODIGO")).AsInteger(), 3);

    // Rows fetched further on leave the query on the current row.
    grid->SetRow(150);
    EXPECT_EQ(query.RecNo(), 151);
    grid->SetRow(2);
    EXPECT_EQ(query.Fields(0).AsInteger(), 3);

    int dbl = 0;
    QString titled;
    grid->OnDblClick = [&](QObject* sender) {
        EXPECT_EQ(sender, grid.get());
        ++dbl;
    };
    grid->OnTitleClick = [&](TColumn& c) { titled = c.FieldName(); };
    grid->scrollToTop();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCenter(1, 0));
    // A double click is an ordinary click followed by the double click event; the pair must call
    // OnDblClick once and leave the query on row 1, codigo 2.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, CellCenter(1, 0));
    EXPECT_EQ(dbl, 1);
    EXPECT_EQ(query.Fields(0).AsInteger(), 2);
    QHeaderView* h = grid->horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 5, h->height() / 2));
    EXPECT_EQ(titled, QStringLiteral("NOME"));
}

// Statements the connection starts running (each run from its first row).
int g_runs = 0;
// SQLite calls this as a statement starts to run, not for each row read, so g_runs counts
// executions.
int countRun(unsigned, void*, void*, void*)
{
    ++g_runs;
    return 0;
}

TEST_F(GridTest, MovingBackOverRowsReadDoesNotRunTheStatementAgain)
{
    g_runs = 0;
    sqlite3_trace_v2(orvex::db::sqlite::Handle(*conn), SQLITE_TRACE_STMT, countRun, nullptr);
    // The destructor takes the hook off however the test ends, including an early return from a
    // failed check, and while conn still exists.
    struct Untrace {
        db::Connection& c;
        ~Untrace() { sqlite3_trace_v2(orvex::db::sqlite::Handle(c), 0, nullptr, nullptr); }
    } untrace{*conn};
    // A sorted result: every run sorts the 100,000 rows again.
    Open(QStringLiteral("select codigo, nome from item order by nome desc"));
    EXPECT_EQ(g_runs, 1); // the first screen read, the query back on its first row
    EXPECT_EQ(query.RecNo(), 1);
    ShowGrid();

    grid->setFocus();
    for (int i = 0; i < 40; ++i)
        QTest::keyClick(grid.get(), Qt::Key_Down);
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(grid.get(), Qt::Key_Up);
    // 40 rows down and 30 up end on row 10, which is record 11. Every step up goes back over rows
    // already read, and must not run the statement again.
    EXPECT_EQ(grid->Row(), 10);
    EXPECT_EQ(query.RecNo(), 11);
    // The order is by text, so the expected code is not worked out here; the query and the grid
    // are compared with each other.
    EXPECT_EQ(query.FieldByName(QStringLiteral("CODIGO")).AsValue().toString(), grid->CellValue(10, 0).toString());
    // Reads forward past the earlier rows, then jumps back 600 rows, still without a second run.
    grid->SetRow(700);
    grid->SetRow(100);
    EXPECT_EQ(query.Fields(1).AsString(), grid->CellText(100, 1));
    EXPECT_EQ(g_runs, 1);

    // Further back than the rows the query keeps, it runs again.
    grid->SetRow(100 + TDBGrid::KeptRows + TDBGrid::FetchBatch);
    grid->SetRow(0);
    EXPECT_EQ(query.Fields(1).AsString(), grid->CellText(0, 1));
    EXPECT_EQ(g_runs, 2);
}

TEST_F(GridTest, TicksLiveInTheQueryCacheOnly)
{
    Open(QStringLiteral("select sel, codigo from item where codigo <= 5"));
    TColumn& sel = grid->Columns(0);
    sel.SetCheckBox(true);
    sel.SetReadOnly(false);
    ShowGrid();

    // The user ticks row 2 with a click in its cell, and row 3 with Space
    // (twice: ticked, then not).
    const QRect cell = grid->visualRect(grid->model()->index(2, 0));
    // The cell holds 0, so one click turns it to 1, seen both in the text and in the check state
    // that Qt reads.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(grid->CellText(2, 0), QStringLiteral("1"));
    EXPECT_EQ(grid->model()->index(2, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    grid->setFocus();
    grid->SetRow(3);
    QTest::keyClick(grid.get(), Qt::Key_Space);
    EXPECT_EQ(grid->CellText(3, 0), QStringLiteral("1"));
    QTest::keyClick(grid.get(), Qt::Key_Space);
    EXPECT_EQ(grid->CellText(3, 0), QStringLiteral("0"));

    // Code ticks row 4 through the query; the grid shows it.
    query.setRecNo(5);
    query.Fields(0).SetCachedValue(db::Value::fromString(QStringLiteral("1")));
    EXPECT_EQ(grid->CellText(4, 0), QStringLiteral("1"));

    QStringList ticked;
    // Walks the query from its first record. Grid rows 2 and 4 hold codigo 3 and 5; codigo 4 was
    // ticked and unticked, so it is not in the list.
    for (query.First(); !query.Eof(); query.Next())
        if (query.Fields(0).AsString() == QLatin1String("1"))
            ticked << query.Fields(1).AsString();
    EXPECT_EQ(ticked, (QStringList{QStringLiteral("3"), QStringLiteral("5")}));

    // A new opening starts from the statement's values; the table never
    // changed.
    query.Close();
    query.Open();
    EXPECT_EQ(grid->CellText(2, 0), QStringLiteral("0"));
    // A second query reads the table itself, past the first one's cache: no row may have a sel
    // other than 0.
    db::Query check(QStringLiteral("Data_Base"));
    check.SQL().Add(QStringLiteral("select count(*) n from item where sel <> 0"));
    check.Open();
    EXPECT_EQ(check.Fields(0).AsInteger(), 0);
}

TEST_F(GridTest, CtrlEndReachesTheLastRowOfTheResult)
{
    Open(QStringLiteral("select codigo, nome from item where codigo <= 170"));
    ShowGrid();
    // If all 170 rows were already read, Ctrl+End would prove nothing, so the test stops here in
    // that case.
    ASSERT_LT(grid->RowCount(), 170) << "the grid reads the result as it is shown";
    grid->setFocus();
    // The key must read the rest of the result first, then go to row 169, the last of 170, and
    // take the query there.
    QTest::keyClick(grid.get(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid->RowCount(), 170);
    EXPECT_EQ(grid->Row(), 169);
    EXPECT_EQ(query.Fields(0).AsInteger(), 170) << "the query follows the row";
    // Ctrl+Home goes back to the first row.
    QTest::keyClick(grid.get(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(grid->Row(), 0);
}

// A tick column given its width keeps it when the others share the grid's
// width or are fitted to their texts.
TEST_F(GridTest, ATickColumnKeepsItsWidth)
{
    Open(QStringLiteral("select sel, codigo, nome from item where codigo <= 5"));
    grid->AddColumn(QStringLiteral("sel")).SetCheckBox(true);
    grid->Columns(0).SetWidth(41);
    grid->AddColumn(QStringLiteral("codigo"));
    grid->AddColumn(QStringLiteral("nome"));
    grid->resize(600, 300);
    ShowGrid();
    struct Case {
        const char* how;
        std::function<void()> apply;
    };
    // The order matters: sharing is asked for again after a fit, so the fixed width must survive a
    // change from either mode to the other.
    const Case cases[] = {
        {"shared", [this] { grid->SetAutoWidth(true); }},
        {"fitted", [this] { grid->ApplyBestFit(); }},
        {"shared again", [this] { grid->SetAutoWidth(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        c.apply();
        // Lets a resize of the columns that is waiting in the event queue take place before the
        // widths are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(grid->columnWidth(0), 41);
        EXPECT_EQ(grid->Columns(0).Width(), 41);
    }
    // Sharing: the other two fill the rest of the grid.
    EXPECT_GT(grid->columnWidth(1) + grid->columnWidth(2), 400);
}

TEST_F(GridTest, CellColoursComeFromTheDrawEvent)
{
    Open(QStringLiteral("select codigo, nome, ativo from item where codigo <= 4"));
    // Colours the text of rows whose ativo is not 1 and leaves selected rows alone. Codes 2 and 4
    // are inactive, so rows 1 and 3 qualify.
    grid->OnDrawCell = [](TDBGrid* g, int row, TColumn&, bool selected, TCellColors& c) {
        if (!selected && g->CellText(row, 2) != QLatin1String("1"))
            c.Text = Qt::red;
    };
    ShowGrid();
    // Moves the selection to row 3, so that rows 0 to 2 are drawn without it and their own colours
    // can be checked.
    grid->SetRow(3);
    const QImage image = grid->viewport()->grab().toImage();
    // Looks for one clearly red pixel in the nome cell of a row. The limits are loose because the
    // smoothed edges of letters are not pure red. Positions are scaled by image size over viewport
    // size, as on a high-density screen the picture has more pixels than the widget has units.
    auto redInRow = [&](int row) {
        const QRect r = grid->visualRect(grid->model()->index(row, 1));
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor p = image.pixelColor(x * image.width() / grid->viewport()->width(),
                                                  y * image.height() / grid->viewport()->height());
                if (p.red() > 180 && p.green() < 90 && p.blue() < 90)
                    return true;
            }
        return false;
    };
    EXPECT_FALSE(redInRow(0)) << "active";
    EXPECT_TRUE(redInRow(1)) << "inactive";
    EXPECT_FALSE(redInRow(2)) << "active";
}

TEST_F(GridTest, FooterCountsEveryRowWithThousandsSeparators)
{
    Open(QStringLiteral("select codigo, nome from item where codigo <= 1234"));
    grid->ClearColumns();
    // The part after the colon is a number format with a thousands separator: 1234 gives
    // "Total:1.234", while 12 gives "Total:12".
    grid->AddColumn(QStringLiteral("CODIGO")).SetFooter(TSummaryKind::Count, QStringLiteral("Total:,0"));
    grid->AddColumn(QStringLiteral("NOME"));
    grid->SetFooterVisible(true);
    ShowGrid();
    // Fewer rows than this have been read, so the footer's 1.234 must come from the whole result
    // and not from the rows in the grid.
    EXPECT_LT(grid->RowCount(), 1234);
    EXPECT_EQ(grid->FooterText(0), QStringLiteral("Total:1.234"));
    EXPECT_EQ(grid->FooterText(1), QString());

    Open(QStringLiteral("select codigo, nome from item where codigo <= 12"));
    EXPECT_EQ(grid->FooterText(0), QStringLiteral("Total:12"));
    query.Close();
    EXPECT_EQ(grid->FooterText(0), QString());
}

// Rows sorted by the grid on title clicks: a number, a date and a text
// column, each clicked twice (ascending, then descending), nulls first
// when ascending, equal values in the query's order.
TEST_F(GridTest, TitleClicksSortByTypedValuesBothWays)
{
    // The rows are chosen so that typed order and text order differ, with a null in each sortable
    // column and equal values in valor (2 and 6) and emissao (1 and 5).
    conn->executeScript(
        QStringLiteral("create table sortido (codigo integer, nome varchar2(20), valor number, emissao date);"
                       "insert into sortido values (1, 'Bela', 10, '2024-03-05'), (2, 'abacate', 9, '2025-01-20'),"
                       " (3, 'Ávila', null, '2023-12-10'), (4, 'Avenida', 100, null), (5, null, 2.5, '2024-03-05'),"
                       " (6, 'azul', 9, '2023-01-01')"));
    Open(QStringLiteral("select codigo, nome, valor, emissao from sortido"));
    // Set here because the order of accented texts depends on the language, which would otherwise
    // follow the machine.
    grid->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    ShowGrid();
    const QStringList inQueryOrder = QStringLiteral("1 2 3 4 5 6").split(QLatin1Char(' '));
    QHeaderView* h = grid->horizontalHeader();
    // Clicks the middle of a title, away from its edges, where dragging would resize the column.
    auto clickTitle = [&](int column, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(h->viewport(), Qt::LeftButton, modifiers,
                          QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
    };
    auto codes = [&] {
        QStringList out;
        for (int r = 0; r < grid->RowCount(); ++r)
            out << grid->CellText(r, 0);
        return out;
    };

    // Off unless asked for: the click is only an event.
    int clicks = 0;
    grid->OnTitleClick = [&](TColumn&) { ++clicks; };
    clickTitle(2);
    EXPECT_EQ(codes(), inQueryOrder);
    EXPECT_FALSE(h->isSortIndicatorShown());
    EXPECT_EQ(clicks, 1);

    grid->SetSortOnTitleClick(true);
    struct Case {
        int column;
        const char* ascending;
        const char* descending;
    };
    // For valor, ascending gives null (3), 2.5 (5), 9 (2 and 6), 10 (1), 100 (4). Descending is
    // not a plain mirror: 2 still comes before 6, because equal values keep the query's order both
    // ways. As texts, the date 05/03/2024 would come before 10/12/2023.
    const Case cases[] = {
        {2, "3 5 2 6 1 4", "4 1 2 6 5 3"}, // numbers: 2.5 < 9 < 10 < 100, not as texts
        {3, "4 6 3 1 5 2", "2 1 5 3 6 4"}, // dates, not their dd/mm/yyyy texts
        {1, "5 2 4 3 6 1", "1 6 3 4 2 5"}, // texts as the language orders them
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        clickTitle(c.column);
        EXPECT_EQ(codes(), QString::fromLatin1(c.ascending).split(QLatin1Char(' ')));
        EXPECT_TRUE(h->isSortIndicatorShown());
        EXPECT_EQ(h->sortIndicatorSection(), c.column);
        EXPECT_EQ(grid->SortOrder(), Qt::AscendingOrder);
        clickTitle(c.column);
        EXPECT_EQ(codes(), QString::fromLatin1(c.descending).split(QLatin1Char(' ')));
        EXPECT_EQ(grid->SortOrder(), Qt::DescendingOrder);
        EXPECT_EQ(grid->SortColumn(), c.column);
    }
    // One click before sorting was switched on, then two in each of the three cases.
    EXPECT_EQ(clicks, 7) << "the event still fires";

    // The query's record follows the grid's row; the current row keeps its
    // record through a sort.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCenter(1, 1));
    // The last sort was nome descending, 1 6 3 4 2 5, so row 1 is codigo 6.
    EXPECT_EQ(grid->CellText(1, 0), QStringLiteral("6"));
    EXPECT_EQ(query.FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("azul"));
    clickTitle(2);
    EXPECT_EQ(grid->CellText(grid->Row(), 0), QStringLiteral("6"));
    // A title not yet sorted starts ascending: by valor the codes are 3 5 2 6 1 4, and codigo 6
    // moves from row 1 to row 3 with the current row still on it.
    EXPECT_EQ(grid->Row(), 3);
    EXPECT_EQ(query.FieldByName(QStringLiteral("CODIGO")).AsInteger(), 6);
    grid->setFocus();
    QTest::keyClick(grid.get(), Qt::Key_Down);
    // Down goes to the next row shown, codigo 1. In the query's own order nothing follows codigo
    // 6, so the query must move by the grid's order.
    EXPECT_EQ(query.FieldByName(QStringLiteral("CODIGO")).AsInteger(), 1);
    QTest::keyClick(grid.get(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(query.FieldByName(QStringLiteral("CODIGO")).AsInteger(), 3);

    // A new opening is sorted the same way; Ctrl and a click go back to
    // the query's order.
    Open(QStringLiteral("select codigo, nome, valor, emissao from sortido where codigo > 1"));
    EXPECT_EQ(codes(), QStringLiteral("3 5 2 6 4").split(QLatin1Char(' ')));
    EXPECT_EQ(query.FieldByName(QStringLiteral("CODIGO")).AsInteger(), 3) << "on the first row shown";
    clickTitle(1, Qt::ControlModifier);
    EXPECT_EQ(codes(), QStringLiteral("2 3 4 5 6").split(QLatin1Char(' ')));
    EXPECT_FALSE(h->isSortIndicatorShown());
    // With no sort in effect the column is -1, even though column 1 was the one clicked.
    EXPECT_EQ(grid->SortColumn(), -1);
}

// Ticks are the query's, by record: they stay with their rows whatever the
// grid's order, and a tick set in a sorted grid lands on the right record.
TEST_F(GridTest, TicksStayWithTheirRowsThroughSorts)
{
    Open(QStringLiteral("select sel, codigo, nome from item where codigo <= 300 order by codigo"));
    TColumn& sel = grid->Columns(0);
    sel.SetCheckBox(true);
    sel.SetReadOnly(false);
    grid->SetSortOnTitleClick(true);
    ShowGrid();
    grid->SortBy(1, Qt::DescendingOrder);
    EXPECT_EQ(grid->RowCount(), 300) << "every row is read to sort";
    EXPECT_EQ(grid->CellText(0, 1), QStringLiteral("300"));
    // In descending order row 0 is codigo 300 and row 2 is 298. The call below sets row 5, codigo
    // 295, from code, so both ways of ticking are tried in a sorted grid.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCenter(0, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCenter(2, 0));
    grid->SetCellValue(5, 0, db::Value::fromString(QStringLiteral("1")));
    auto ticked = [&] {
        QStringList out;
        for (int r = 0; r < grid->RowCount(); ++r)
            if (grid->CellText(r, 0) == QLatin1String("1"))
                out << grid->CellText(r, 1);
        return out;
    };
    EXPECT_EQ(ticked(), (QStringList{QStringLiteral("300"), QStringLiteral("298"), QStringLiteral("295")}));

    grid->SortBy(2, Qt::AscendingOrder); // "Item 1", "Item 10", "Item 100", ...
    EXPECT_EQ(grid->CellText(1, 2), QStringLiteral("Item 10"));
    EXPECT_EQ(ticked(), (QStringList{QStringLiteral("295"), QStringLiteral("298"), QStringLiteral("300")}));
    // The three ticked rows come first. Their values are equal, so they keep the query's order by
    // codigo, and row 3 is the first one without a tick.
    grid->SortBy(0, Qt::DescendingOrder); // by the ticks themselves
    EXPECT_EQ(ticked(), (QStringList{QStringLiteral("295"), QStringLiteral("298"), QStringLiteral("300")}));
    EXPECT_EQ(grid->CellText(3, 0), QStringLiteral("0"));

    // The query holds them on those records.
    grid->ClearSort();
    QStringList inQuery;
    for (query.First(); !query.Eof(); query.Next())
        if (query.Fields(0).AsString() == QLatin1String("1"))
            inQuery << query.Fields(1).AsString();
    EXPECT_EQ(inQuery, (QStringList{QStringLiteral("295"), QStringLiteral("298"), QStringLiteral("300")}));
}

// Values of every kind the engine gives, compared as their kind.
TEST(GridSort, ComparesEachKindByItsValue)
{
    using db::Value;
    // The language is given outright, as the expected places of E, é and f depend on it. By
    // character code é would come after f.
    const QCollator collator(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const std::vector<Value> values = {
        Value::fromInt64(9007199254740993), // beyond a double's exact whole numbers
        Value::fromString(QStringLiteral("é")),
        Value::fromBool(true),
        Value::Null(),
        Value::fromInt64(9007199254740992),
        Value::fromDate(45000.5),
        Value::fromCurrency(-1.5),
        Value(),
        Value::fromBool(false),
        Value::fromString(QStringLiteral("E")),
        Value::fromDate(45000.25),
        Value::fromString(QStringLiteral("f")),
    };
    // The numbers are positions in values. Both kinds of null lead (3, 7), then -1.5, false and
    // true where 0 and 1 would stand, the whole numbers, the dates and the texts. As doubles the
    // two large numbers would be equal and stay as 0, 4; the expected 4, 0 needs an exact
    // comparison.
    EXPECT_EQ(SortedRows(values, Qt::AscendingOrder, collator),
              (std::vector<int>{3, 7, 6, 8, 2, 4, 0, 10, 5, 9, 1, 11}));
    // Everything turns round except the two nulls, which are equal and so stay in the order 3, 7.
    EXPECT_EQ(SortedRows(values, Qt::DescendingOrder, collator),
              (std::vector<int>{11, 1, 9, 5, 10, 0, 4, 2, 8, 6, 3, 7}));
}

} // namespace
