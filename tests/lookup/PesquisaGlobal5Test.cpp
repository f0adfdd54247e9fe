// The general lookup dialog driven through F_PesquisaGlobal5 with keys and
// clicks: the statement lines it sends, the single-match rule, title
// sorts, ROWID, the plain style and the failures.

#include "LookupFixture.h"

#include "lookup/C_PesquisaGlobal5.h"
#include "lookup/Pesquisa.h"
#include "platform/db/Error.h"

using namespace lookup_test;
using orvex::db::Value;

namespace {

// Drives the general lookup dialog through Open, whose arguments after the statement are the
// result column, the default search column, the operator, the style and an initial order column;
// both columns count from 1. Steps queued with WhenShown act inside the modal loop, and Open
// returns the chosen row's value, or null, once they end it. By then the query is closed but keeps
// its lines, so they can be compared with Wrapped. The quoted aliases are mixed case, so the lines
// the dialog adds must quote them too.
const QString Clientes = QStringLiteral("select codigo \"Código\", nome \"Nome\", cidade \"Cidade\" from cliente");

QStringList Wrapped(const QString& sql, const QStringList& after = {}, const QStringList& order = {})
{
    return QStringList{QStringLiteral("SELECT * FROM ("), sql, QStringLiteral(")"), orvex::lookup::WhereMarker} + after
        + QStringList{orvex::lookup::OrderByMarker} + order;
}

// One row of the search table. closesWith can use 0 for "stays open" because the customer codes
// start at 1; rowsShown counts only in that case.
struct SearchCase {
    const char* name;
    int field; // DefaultField
    int op; // DefaultOperator
    const char* caixa; // option button clicked
    const char* text; // typed, then Enter
    const char* where; // the WHERE line sent
    int closesWith; // code returned, or 0: the dialog stays open
    int rowsShown; // while it stays
};

// Runs each case through a fresh Open of the same dialog and checks the WHERE line sent, then
// either the code returned or the rows and focus left behind. Exactly one match closes the dialog;
// none, or two and more, leave it open.
TEST_F(LookupTest, SearchSendsItsWhereLineAndOneRowClosesTheDialog)
{
    // The operators show in the patterns: 1 is "begins with", 2 "ends with", 3 "contains" and 4
    // "equals". So "Carnes" with operator 1 finds only code 2, while "carnes" with 3 also finds
    // Casa de Carnes. " PELOTAS " is trimmed and lowered before it is compared, and the quote in
    // d'oeste is doubled.
    const SearchCase cases[] = {
        {"one row", 2, 3, "RadioMaiuscula", "sul", "WHERE Upper(\"Nome\") LIKE '%SUL%' ", 2, 0},
        {"two rows", 2, 3, "RadioMaiuscula", "carnes", "WHERE Upper(\"Nome\") LIKE '%CARNES%' ", 0, 2},
        {"empty Contendo", 2, 3, "RadioMaiuscula", "", "WHERE Upper(\"Nome\") LIKE '%%' ", 0, 5},
        {"empty =", 2, 4, "RadioMaiuscula", "", "WHERE Upper(\"Nome\") = '' ", 0, 0},
        {"quote", 2, 3, "RadioMaiuscula", "d'oeste", "WHERE Upper(\"Nome\") LIKE '%D''OESTE%' ", 3, 0},
        {"as typed", 2, 1, "RadioIdentico", "Carnes", "WHERE \"Nome\" LIKE 'Carnes%' ", 2, 0},
        {"small letters", 3, 4, "RadioMinuscula", " PELOTAS ", "WHERE Lower(\"Cidade\") = 'pelotas' ", 0, 2},
        {"accents", 2, 2, "RadioMaiuscula", "ávila", "WHERE Upper(\"Nome\") LIKE '%ÁVILA' ", 1, 0},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        TF_PesquisaGlobal5* f = F_PesquisaGlobal5;
        bool stayed = false;
        QWidget* focusAfter = nullptr;
        int rows = -1;
        WhenShown(f, [&] {
            EXPECT_EQ(QApplication::focusWidget(), f->Word_Search);
            // The option button is clicked first because it may take the focus; Type and Key send
            // to whatever control has it, so the search box is focused again afterwards.
            QTest::mouseClick(f->FindComponent<QWidget>(QString::fromUtf8(c.caixa)), Qt::LeftButton);
            f->Word_Search->setFocus();
            f->Word_Search->selectAll();
            // Needed for the cases with empty text: Type then sends no key at all, and only this
            // Delete clears the box.
            Key(Qt::Key_Delete);
            Type(QString::fromUtf8(c.text));
            Key(Qt::Key_Return);
            // A result already set means the single match closed the dialog. Otherwise the rows
            // and the focus are taken before Escape, since the query is closed once Open returns.
            if (f->ModalResult() != orvex::forms::mrNone)
                return;
            stayed = true;
            rows = f->DBGrid1->RowCount();
            focusAfter = QApplication::focusWidget();
            Key(Qt::Key_Escape);
        });
        const Value result = f->Open(Clientes, 1, c.field, c.op, pgWordSearch, QString());
        EXPECT_EQ(f->Query.SQL().lines(), Wrapped(Clientes, {QString::fromUtf8(c.where)}));
        EXPECT_FALSE(f->Query.Active());
        if (c.closesWith) {
            EXPECT_FALSE(stayed);
            EXPECT_EQ(result.toInt(), c.closesWith);
        } else {
            EXPECT_TRUE(stayed);
            EXPECT_TRUE(result.isNull());
            EXPECT_EQ(rows, c.rowsShown);
            // Two rows or more end the search silently: the focus stays in
            // the search box; with none it moves to the grid.
            EXPECT_EQ(focusAfter, rows > 0 ? static_cast<QWidget*>(f->Word_Search) : f->DBGrid1);
        }
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(LookupTest, TitleSortKeepsTheSearchAndTheStatementsOwnOrderStaysInside)
{
    // The statement's own descending order ends up inside the wrapper's parentheses, so it decides
    // the order only until a title click adds an outer ORDER BY.
    const QString sql = Clientes + QStringLiteral(" order by codigo desc");
    TF_PesquisaGlobal5* f = F_PesquisaGlobal5;
    WhenShown(f, [&] {
        // Code 6 has a null name, so its presence shows that the dialog opens without any WHERE
        // line.
        EXPECT_EQ(Column(f->DBGrid1, 0).first(), QStringLiteral("6"));
        Type(QStringLiteral("carnes"));
        Key(Qt::Key_Return);
        EXPECT_EQ(Column(f->DBGrid1, 0), (QStringList{QStringLiteral("5"), QStringLiteral("2")}));
        ClickTitle(f->DBGrid1, 0);
        EXPECT_EQ(f->Query.SQL().lines(),
                  Wrapped(sql, {QStringLiteral("WHERE Upper(\"Nome\") LIKE '%CARNES%' ")},
                          {QStringLiteral("ORDER BY \"Código\"")}));
        EXPECT_EQ(Column(f->DBGrid1, 0), (QStringList{QStringLiteral("2"), QStringLiteral("5")}));
        ClickTitle(f->DBGrid1, 0); // always ascending
        EXPECT_EQ(Column(f->DBGrid1, 0), (QStringList{QStringLiteral("2"), QStringLiteral("5")}));
        // The statement sorts; the grid adds no sort of its own on top.
        EXPECT_EQ(f->DBGrid1->SortColumn(), -1);
        EXPECT_FALSE(f->DBGrid1->horizontalHeader()->isSortIndicatorShown());
        // A later search keeps the order.
        f->Word_Search->setFocus();
        f->Word_Search->selectAll();
        Type(QStringLiteral("o"));
        Key(Qt::Key_Return);
        // Casa de Carnes has no letter O and code 6 has no name, which leaves 1 to 4, still in the
        // order chosen by the title click.
        EXPECT_EQ(Column(f->DBGrid1, 0),
                  (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}));
        // Enter in the grid accepts its current row.
        f->DBGrid1->setFocus();
        // One step down from the first row reaches code 2. The result column is 2, so its name is
        // returned instead of its code.
        Key(Qt::Key_Down);
        Key(Qt::Key_Return);
    });
    const Value result = f->Open(sql, 2, 2, 3, pgWordSearch, QString());
    EXPECT_EQ(result.toString(), QStringLiteral("Carnes do Sul"));
    EXPECT_EQ(
        f->Query.SQL().lines(),
        Wrapped(sql, {QStringLiteral("WHERE Upper(\"Nome\") LIKE '%O%' ")}, {QStringLiteral("ORDER BY \"Código\"")}));
}

// DefaultField counts the statement's columns with ROWID included: 2 selects CODIGO and 3 NOME,
// while 1 points at ROWID and leaves the box without a selection.
TEST_F(LookupTest, RowIdIsHiddenNotOfferedAndMayBeReturned)
{
    const QString sql = QStringLiteral("select rowid, codigo, nome from cliente");
    struct Case {
        int defaultField;
        QString selected;
    };
    for (const Case& c : {Case{1, QString()}, Case{3, QStringLiteral("NOME")}, Case{2, QStringLiteral("CODIGO")}}) {
        TF_PesquisaGlobal5* f = F_PesquisaGlobal5;
        WhenShown(f, [&] {
            EXPECT_EQ(f->ComboBox1->count(), 2);
            EXPECT_EQ(f->ComboBox1->findText(QStringLiteral("ROWID"), Qt::MatchFixedString), -1);
            EXPECT_EQ(f->ComboBox1->Text(), c.selected);
            EXPECT_FALSE(f->DBGrid1->Columns(0).Visible());
            f->DBGrid1->setFocus();
            // Two steps down reach the third row. The rows were inserted into a new table in code
            // order, so SQLite's rowid for code 3 is 3 as well.
            Key(Qt::Key_Down);
            Key(Qt::Key_Down);
            Key(Qt::Key_Return);
        });
        const Value rowid = f->Open(sql, 1, c.defaultField, 3, pgWordSearch, QStringLiteral(" CODIGO "));
        EXPECT_EQ(rowid.toInt(), 3) << c.defaultField;
        // The order column was passed as " CODIGO ", so it is trimmed before it is quoted; with
        // the blanks kept it would name no column.
        EXPECT_EQ(f->Query.SQL().lines().last(), QStringLiteral("ORDER BY \"CODIGO\""));
    }
}

// In this style the search panel and button are hidden and the grid has the focus from the start.
// The initial order column and title sorts still work through the statement.
TEST_F(LookupTest, PlainStyleIsAPickList)
{
    TF_PesquisaGlobal5* f = F_PesquisaGlobal5;
    QStringList linesBefore;
    WhenShown(f, [&] {
        EXPECT_TRUE(f->Panel1->isHidden());
        EXPECT_TRUE(f->B_Localiza->isHidden());
        EXPECT_EQ(QApplication::focusWidget(), f->DBGrid1);
        // Kept before F3 and the title click change anything; it serves both the check after F3
        // and the one on the initial lines after Open.
        linesBefore = f->Query.SQL().lines();
        Key(Qt::Key_F3); // no search in this style
        EXPECT_EQ(f->Query.SQL().lines(), linesBefore);
        // All six customers are listed, as no name filter applies here. Row 0 becomes code 3 in
        // Canoas and row 5 is code 4, the one without a city, so the double-click returns 3.
        ClickTitle(f->DBGrid1, 2); // sorting still works: by Cidade, nulls last
        EXPECT_EQ(f->DBGrid1->CellText(0, 2), QStringLiteral("Canoas"));
        EXPECT_EQ(f->DBGrid1->CellText(5, 2), QString());
        const QRect cell = f->DBGrid1->visualRect(f->DBGrid1->model()->index(0, 0));
        QTest::mouseClick(f->DBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(f->DBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
    });
    const Value result = f->Open(Clientes, 1, 2, 3, pgSingle, QStringLiteral("Nome"));
    EXPECT_EQ(result.toInt(), 3);
    EXPECT_EQ(linesBefore, Wrapped(Clientes, {}, {QStringLiteral("ORDER BY \"Nome\"")}));
}

TEST_F(LookupTest, CancelAndCloseReturnNull)
{
    TF_PesquisaGlobal5* f = F_PesquisaGlobal5;
    const std::function<void()> endings[] = {
        [] { Key(Qt::Key_Escape); },
        [f] { QTest::mouseClick(f->B_Cancela, Qt::LeftButton); },
        [f] { f->close(); },
    };
    for (const auto& end : endings) {
        WhenShown(f, end);
        EXPECT_TRUE(f->Open(Clientes, 1, 2, 3, pgWordSearch, QString()).isNull());
        EXPECT_FALSE(f->isVisible());
    }
}

// Unlike a search inside the dialog, a failing first statement throws out of Open to the caller.
// The same dialog object must still work afterwards: the second Open shows it, and Enter returns
// the first row's code.
TEST_F(LookupTest, ARejectedStatementRaisesBeforeTheDialogShows)
{
    TF_PesquisaGlobal5* f = F_PesquisaGlobal5;
    EXPECT_THROW(f->Open(QStringLiteral("select nada from nao_existe"), 1, 2, 3, pgWordSearch, QString()),
                 orvex::db::DatabaseError);
    EXPECT_FALSE(f->isVisible());
    WhenShown(f, [f] {
        f->DBGrid1->setFocus();
        Key(Qt::Key_Return);
    });
    EXPECT_EQ(f->Open(Clientes, 1, 2, 3, pgWordSearch, QString()).toInt(), 1);
}

// DefaultField 9 lies beyond the three columns, so no search column is selected and the WHERE line
// gets an empty quoted name, which the database rejects. The error is raised inside the modal
// loop, so it goes to the exception event and not to the caller of Open.
TEST_F(LookupTest, ARejectedSearchReachesTheExceptionEventWithTheGridEmpty)
{
    TF_PesquisaGlobal5* f = F_PesquisaGlobal5;
    WhenShown(f, [&] {
        EXPECT_EQ(f->ComboBox1->ItemIndex(), -1); // DefaultField beyond the columns
        Type(QStringLiteral("a"));
        Key(Qt::Key_F3);
        EXPECT_EQ(errors.size(), 1u);
        // The failed search must leave no wait cursor behind, or it would cover the whole
        // application.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(f->Query.Active());
        EXPECT_EQ(f->DBGrid1->RowCount(), 0);
        // Index 4 is the line after the WHERE marker; the rejected text stays in the query after
        // the failure.
        EXPECT_EQ(f->Query.SQL()[4], QStringLiteral("WHERE Upper(\"\") LIKE '%A%' "));
        Key(Qt::Key_Escape);
    });
    EXPECT_TRUE(f->Open(Clientes, 1, 9, 3, pgWordSearch, QString()).isNull());
}

} // namespace
