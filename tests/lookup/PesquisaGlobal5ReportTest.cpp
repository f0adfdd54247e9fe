// The multi-select lookup dialog driven through F_PesquisaGlobal5Report:
// ticks kept in the query's cache, the status filter and its red rows,
// the list returned, and the parameters reset after every call.

#include "LookupFixture.h"

#include "lookup/C_PesquisaGlobal5Report.h"
#include "lookup/Pesquisa.h"
#include "platform/forms/Dialogs.h"

using namespace lookup_test;

namespace {

// Runs the multi-select dialog against the in-memory customer table. A test fills
// parametrosPesquisa, queues its clicks and keys with WhenShown, then calls Open, which blocks
// until those steps end the dialog, and checks the list returned. WhenShown has to come first,
// since nothing after Open runs while the dialog is up. Open resets the parameters, so a second
// call in the same test sets Sql and the multi-select flag again, while the search text carries
// over. This statement has SEL for the ticks and ATIVO for the status filter.
const QString Marcaveis = QStringLiteral("select 0 sel, codigo, nome, ativo from cliente");

// The status condition is the last element, behind the order marker, so the status test can read
// it with lines().last(). It starts with AND because it continues the WHERE line. The comparison
// is exact, down to the two spaces before FROM and the trailing blanks.
QStringList Wrapped(const QString& sql, const QString& where, const QString& status)
{
    return {QStringLiteral("SELECT T.*  FROM ("), sql,   QStringLiteral(") T "), orvex::lookup::WhereMarker, where,
            orvex::lookup::OrderByMarker,         status};
}

// Reads column 0 in the grid's present row order, so after a title sort the result lines up with
// the sorted codes and not with the query.
QStringList Ticks(orvex::grid::TDBGrid* grid)
{
    QStringList out;
    for (int r = 0; r < grid->RowCount(); ++r)
        out << grid->CellText(r, 0);
    return out;
}

// The click lands on the viewport at the centre of the cell as laid out now, so row is a position
// in the grid after sorting, not a customer code.
void ClickTick(orvex::grid::TDBGrid* grid, int row)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

class ReportLookupTest : public LookupTest {
protected:
    TF_PesquisaGlobal5Report* f = nullptr;
    void SetUp() override
    {
        // The base creates the dialogs and must run before the global pointer is read. f does not
        // own the dialog: the base TearDown releases it.
        LookupTest::SetUp();
        f = F_PesquisaGlobal5Report;
        // Defaults for the first Open of a test; a test that needs another statement or single
        // mode overwrites them before it calls Open.
        f->parametrosPesquisa.Sql = Marcaveis;
        f->parametrosPesquisa.utilizaMultiplasSelecao = true;
    }
    orvex::grid::TDBGrid* Grid() const { return f->cxGrid1DBTableView1; }
};

TEST_F(ReportLookupTest, MarkingButtonsTickInTheCacheAndTheListFollowsTheTicks)
{
    // Picture buttons with their hints.
    const std::pair<orvex::forms::TSpeedButton*, QString> botoes[] = {
        {f->b_SelecionarTodos, QStringLiteral("Selecionar Todos")},
        {f->b_DesmarcarTodos, QStringLiteral("Desmarcar Todos")},
        {f->b_InverterSelecao, QStringLiteral("Inverter Seleção")},
    };
    for (const auto& [botao, dica] : botoes) {
        EXPECT_FALSE(botao->icon().availableSizes().isEmpty()) << dica.toStdString();
        EXPECT_TRUE(botao->text().isEmpty());
        EXPECT_EQ(botao->toolTip(), dica);
    }
    // Codes 1, 2 and 4 are shown: 3 and 5 are inactive, and 6 is active but has a null name, which
    // LIKE '%%' does not match.
    WhenShown(f, [&] {
        // Shown with the active rows whose search column is not null.
        EXPECT_EQ(
            f->Query.SQL().lines(),
            Wrapped(Marcaveis, QStringLiteral("WHERE Upper(\"NOME\") LIKE '%%' "), QStringLiteral(" AND ATIVO = 1 ")));
        EXPECT_EQ(Grid()->RowCount(), 3);
        EXPECT_EQ(f->ComboBox1->Text(), QStringLiteral("NOME"));
        EXPECT_EQ(f->ComboBox1->count(), 2) << "SEL and the status column are not offered";
        EXPECT_EQ(Grid()->model()->headerData(0, Qt::Horizontal).toString(), QString())
            << "the tick column has no title";
        EXPECT_EQ(Grid()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("CODIGO"));
        // Puts the current row somewhere other than the first, so that the later check can tell a
        // kept row from one reset to the top.
        Grid()->SetRow(1);
        QTest::mouseClick(f->b_SelecionarTodos, Qt::LeftButton);
        EXPECT_EQ(Ticks(Grid()), (QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")}));
        QTest::mouseClick(f->b_InverterSelecao, Qt::LeftButton);
        EXPECT_EQ(Ticks(Grid()), (QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")}));
        EXPECT_EQ(Grid()->Row(), 1) << "the current row stays";
        QTest::mouseClick(f->B_OK, Qt::LeftButton);
    });
    std::unique_ptr<QStringList> lista = f->Open();
    ASSERT_NE(lista, nullptr);
    // Accepting with no ticks gives an empty list, not a null pointer; null is what a cancelled or
    // failed call returns.
    EXPECT_TRUE(lista->isEmpty());

    // Ticked by the user, then a double-click that ticks its row and accepts.
    f->parametrosPesquisa.Sql = Marcaveis;
    f->parametrosPesquisa.utilizaMultiplasSelecao = true;
    WhenShown(f, [&] {
        // Each click toggles its row: row 2 is clicked three times and ends ticked, row 0 once.
        // Rows 0 and 2 hold codes 1 and 4.
        ClickTick(Grid(), 2);
        ClickTick(Grid(), 0);
        ClickTick(Grid(), 2);
        ClickTick(Grid(), 2);
        EXPECT_EQ(Ticks(Grid()), (QStringList{QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1")}));
        // Row 1 is code 2, still without a tick. Double-clicking its name cell adds it to the two
        // ticked rows, so the list becomes 1, 2, 4.
        const QRect cell = Grid()->visualRect(Grid()->model()->index(1, 2));
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(Grid()->viewport(), Qt::LeftButton, {}, cell.center());
    });
    lista = f->Open();
    ASSERT_NE(lista, nullptr);
    EXPECT_EQ(*lista, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")}));
    EXPECT_FALSE(f->parametrosPesquisa.utilizaMultiplasSelecao) << "parameters back to their defaults";
    EXPECT_TRUE(f->parametrosPesquisa.Sql.isEmpty());
}

// A click on a column title sorts the rows in the grid; the ticks stay with
// their rows, the list comes in the query's order, and the next call
// starts in the statement's order again.
TEST_F(ReportLookupTest, TitleClicksSortTheGridAndTicksStayWithTheirRows)
{
    // Without an ATIVO column no status filter applies, so inactive codes 3 and 5 appear too; only
    // code 6, with its null name, is left out.
    const QString sql = QStringLiteral("select 0 sel, codigo, nome, cidade from cliente");
    f->parametrosPesquisa.Sql = sql;
    const auto codes = [&] { return Column(Grid(), 1); };
    const auto split = [](const char* s) { return QString::fromLatin1(s).split(QLatin1Char(' ')); };
    WhenShown(f, [&] {
        Grid()->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
        const QStringList lines = f->Query.SQL().lines();
        EXPECT_EQ(codes(), split("1 2 3 4 5"));
        // The first click sorts by name ascending: Açougue, Carnes, Casa, Frigorífico, Mercado,
        // hence 1 2 5 3 4. The second click on the same title reverses it.
        ClickTitle(Grid(), 2); // NOME
        EXPECT_EQ(codes(), split("1 2 5 3 4"));
        ClickTitle(Grid(), 2);
        EXPECT_EQ(codes(), split("4 3 5 2 1"));
        EXPECT_EQ(f->Query.SQL().lines(), lines) << "the grid sorts, the statement stays";
        ClickTick(Grid(), 0); // code 4
        ClickTick(Grid(), 3); // code 2
        // Codes 1 and 5 share Porto Alegre. They come out as 1 5 although the name sort before had
        // 5 ahead of 1, so ties do not keep the previous grid order.
        ClickTitle(Grid(), 3); // CIDADE, null first
        EXPECT_EQ(codes(), split("4 3 2 1 5"));
        EXPECT_EQ(Ticks(Grid()), split("1 0 1 0 0"));
        // Row 3 is code 1 in this order. Inverting must change the ticks without moving the
        // current row or sorting again, so both the row number and its code are checked.
        Grid()->SetRow(3);
        QTest::mouseClick(f->b_InverterSelecao, Qt::LeftButton);
        EXPECT_EQ(Ticks(Grid()), split("0 1 0 1 1"));
        EXPECT_EQ(Grid()->Row(), 3);
        EXPECT_EQ(Grid()->CellText(Grid()->Row(), 1), QStringLiteral("1"));
        // A second inversion brings back the ticks on 4 and 2, so the search that follows has
        // ticks to lose.
        QTest::mouseClick(f->b_InverterSelecao, Qt::LeftButton);

        // A search reads the rows anew: the ticks are gone, the order stays.
        f->Word_Search->setFocus();
        f->Word_Search->selectAll();
        Type(QStringLiteral("a"));
        Key(Qt::Key_Return);
        // Only code 3 drops out, as its name has no letter A. Four rows remain, so Enter leaves
        // the dialog open and the city order still holds.
        EXPECT_EQ(codes(), split("4 2 1 5"));
        EXPECT_EQ(Ticks(Grid()), split("0 0 0 0"));
        ClickTick(Grid(), 0); // code 4
        ClickTick(Grid(), 1); // code 2
        QTest::mouseClick(f->B_OK, Qt::LeftButton);
    });
    std::unique_ptr<QStringList> lista = f->Open();
    ASSERT_NE(lista, nullptr);
    EXPECT_EQ(*lista, (QStringList{QStringLiteral("2"), QStringLiteral("4")})) << "in the query's order";

    // The next call: the statement's order; a double-click in a sorted grid
    // ticks and returns the row clicked.
    f->parametrosPesquisa.Sql = sql;
    f->parametrosPesquisa.utilizaMultiplasSelecao = true;
    WhenShown(f, [&] {
        EXPECT_EQ(Grid()->SortColumn(), -1);
        EXPECT_EQ(codes(), split("1 2 4 5")) << "the search text stays from the last call";
        ClickTitle(Grid(), 2);
        ClickTitle(Grid(), 2);
        // By name descending the four rows are Mercado, Casa, Carnes, Açougue. Row 1 is therefore
        // code 5, whereas in the query's order it would be code 2; a row index not mapped back
        // through the sort would return the wrong key.
        EXPECT_EQ(codes(), split("4 5 2 1"));
        const QRect cell = Grid()->visualRect(Grid()->model()->index(1, 2)); // code 5
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(Grid()->viewport(), Qt::LeftButton, {}, cell.center());
    });
    lista = f->Open();
    ASSERT_NE(lista, nullptr);
    EXPECT_EQ(*lista, QStringList{QStringLiteral("5")});
}

TEST_F(ReportLookupTest, StatusBoxesFilterAndInactiveRowsAreRed)
{
    // Has to exist before Open, because the refused click inside the steps raises a message whose
    // text is read back from here.
    orvex::forms::TMessageBoxLog boxes;
    WhenShown(f, [&] {
        // The dialog starts with only the active box ticked. Ticking the inactive box as well
        // removes the condition, but its line stays in place as an empty string, so last() still
        // points at it.
        QTest::mouseClick(f->chkInativos, Qt::LeftButton);
        EXPECT_EQ(f->Query.SQL().lines().last(), QString());
        EXPECT_EQ(Grid()->RowCount(), 5);
        const int inativo = 2; // code 3, in the query's order
        ASSERT_EQ(Grid()->CellText(inativo, 1), QStringLiteral("3"));
        for (int row : {0, inativo}) {
            orvex::grid::TCellColors colors{Qt::black, Qt::white};
            // Calls the draw handler directly with black on white. An active row must leave the
            // text black and an inactive one turns it red.
            orvex::forms::Fire(Grid()->OnDrawCell, Grid(), row, Grid()->Columns(2), false, colors);
            EXPECT_EQ(colors.Text, row == inativo ? QColor(Qt::red) : QColor(Qt::black)) << row;
        }
        orvex::grid::TCellColors selected;
        // The same inactive row drawn as selected: the selection colours win over the red.
        orvex::forms::Fire(Grid()->OnDrawCell, Grid(), inativo, Grid()->Columns(2), true, selected);
        EXPECT_EQ(selected.Background, QColor(10, 36, 106));
        EXPECT_EQ(selected.Text, QColor(Qt::white));

        // Unticks the active box, which leaves only the inactive customers, codes 3 and 5.
        QTest::mouseClick(f->chkAtivos, Qt::LeftButton);
        EXPECT_EQ(f->Query.SQL().lines().last(), QStringLiteral(" AND ATIVO = 0 "));
        EXPECT_EQ(Grid()->RowCount(), 2);
        QTest::mouseClick(f->chkInativos, Qt::LeftButton); // neither: refused, rows kept
        EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !")});
        EXPECT_EQ(Grid()->RowCount(), 2);
        Key(Qt::Key_Escape);
    });
    // Escape gives a null list, and the parameters are reset on this path as well.
    EXPECT_EQ(f->Open(), nullptr);
    EXPECT_TRUE(f->parametrosPesquisa.Sql.isEmpty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(ReportLookupTest, SingleModeSearchWithOneRowReturnsItsKey)
{
    f->parametrosPesquisa.Sql = QStringLiteral("select codigo, nome, cidade from cliente");
    f->parametrosPesquisa.utilizaMultiplasSelecao = false;
    WhenShown(f, [&] {
        // In single mode the grid still has the tick column at index 0, only hidden, so the
        // statement's columns start at index 1 and the name is at 2.
        EXPECT_TRUE(f->pnlAtivo->isHidden());
        EXPECT_TRUE(f->pnlMultiplasSelecao->isHidden());
        EXPECT_FALSE(Grid()->Columns(0).Visible());
        EXPECT_TRUE(Grid()->Columns(3).Visible());
        EXPECT_FALSE(Grid()->Columns(4).Visible());
        EXPECT_EQ(Grid()->CellText(0, 2), QStringLiteral("Açougue Ávila"));
        // Only code 2 contains "sul", so Enter itself closes the dialog and returns the key; no
        // button is pressed.
        Type(QStringLiteral("sul"));
        Key(Qt::Key_Return);
    });
    std::unique_ptr<QStringList> lista = f->Open();
    ASSERT_NE(lista, nullptr);
    EXPECT_EQ(*lista, QStringList{QStringLiteral("2")});
}

TEST_F(ReportLookupTest, AFailingCallReturnsNoListAndShowsTheError)
{
    // Needs no WhenShown: the statement fails before the dialog is shown. Open does not throw here
    // but passes the error to the exception event, which adds it to errors.
    f->parametrosPesquisa.Sql = QStringLiteral("select nada from nao_existe");
    EXPECT_EQ(f->Open(), nullptr);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(f->parametrosPesquisa.Sql.isEmpty());
    EXPECT_EQ(f->parametrosPesquisa.ResultField.toInt(), 1);

    // Multi-select without a SEL column fails once the list is made: the
    // list as far as it got (empty) comes back, and the error is shown.
    f->parametrosPesquisa.Sql = QStringLiteral("select codigo, nome from cliente");
    f->parametrosPesquisa.utilizaMultiplasSelecao = true;
    WhenShown(f, [&] { QTest::mouseClick(f->B_OK, Qt::LeftButton); });
    const std::unique_ptr<QStringList> lista = f->Open();
    ASSERT_NE(lista, nullptr);
    EXPECT_TRUE(lista->isEmpty());
    // The count covers both calls of this test: one error from the missing table, one from the
    // missing SEL column.
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_FALSE(f->parametrosPesquisa.utilizaMultiplasSelecao);
}

} // namespace
