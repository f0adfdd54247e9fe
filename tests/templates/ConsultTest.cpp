// The consultation template over a real query and data grid: the column-
// title sort with its marker rules, and Enter in the grid.

#include "../forms/FormsTestSupport.h"

#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "platform/grid/DBGrid.h"
#include "platform/grid/DataSource.h"
#include "templates/C_Consult_Form5.h"

#include <QApplication>
#include <QHeaderView>

using namespace orvex;
using namespace orvex::forms;
using orvex::forms::test::ExceptionLog;
using orvex::forms::test::ShowActive;
using orvex::grid::TColumn;
using orvex::grid::TDBGrid;

namespace {

// A consultation window with a grid whose title clicks re-sort its query
// and an edit after it.
class TF_TesteConsulta : public TF_Consult_Form5 {
public:
    using TF_Consult_Form5::TF_Consult_Form5;
    TDBGrid* Grade = nullptr;
    // Gives the focus somewhere else to go, so that a test can tell that Enter kept it in the
    // grid.
    TEdit* E_Depois = nullptr;

protected:
    void FormCreate(QObject* Sender) override
    {
        TF_Consult_Form5::FormCreate(Sender);
        Grade = new TDBGrid(this);
        Grade->setGeometry(8, 48, 380, 120);
        // The grid only reports the click; rewriting and reopening the query is left to the
        // template's CliqueTitulo.
        Grade->OnTitleClick = [this](TColumn& c) { CliqueTitulo(c); };
        E_Depois = new TEdit(this);
        E_Depois->setGeometry(8, 176, 100, 21);
    }
};

// Joins form, grid, source and query over a three-row table. The rows are stored so that sorting
// by nome or by co"r brings codigo 3 to the top, while the stored order starts with 1; a sort that
// did nothing is therefore noticed.
class ConsultTemplate : public ::testing::Test {
protected:
    void SetUp() override
    {
        conn = orvex::db::sqlite::Open(QStringLiteral(":memory:"));
        conn->executeScript(QStringLiteral("create table item (codigo integer, nome text, \"co\"\"r\" text);"
                                           "insert into item values (1, 'b', 'z'), (2, 'c', 'y'), (3, 'a', 'x');"));
        // The same name as query was constructed with. That happened before SetUp, so query must
        // not be opened until this database has its handle.
        database = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        database->SetHandle(conn.get());
        form = Application().CreateForm<TF_TesteConsulta>(nullptr);
        source.SetDataSet(&query);
        // Grade is null until FormCreate has run, so this has to follow CreateForm.
        form->Grade->SetDataSource(&source);
        ShowActive(form);
    }
    void TearDown() override
    {
        // The form goes first, while the source and query its grid shows are still alive.
        form->Free();
        query.Close();
    }
    // Each entry becomes one line of the statement, which matters because the marker rules tested
    // here work on whole lines.
    void Open(const QStringList& lines)
    {
        query.SQL().Clear();
        for (const QString& l : lines)
            query.SQL().Add(l);
        query.Open();
    }
    void ClickTitle(int column)
    {
        QHeaderView* header = form->Grade->horizontalHeader();
        // The middle of the section, in viewport coordinates: a section that starts at 100 and is
        // 60 wide is clicked at 130.
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }
    QStringList Lines() const { return query.SQL().lines(); }

    // Declaration order counts: members are destroyed in reverse, so query goes before database,
    // and database before the connection whose raw pointer it was given.
    std::unique_ptr<db::Connection> conn;
    std::unique_ptr<db::Database> database;
    db::Query query{QStringLiteral("Data_Base")};
    grid::TDataSource source;
    TF_TesteConsulta* form = nullptr;
};

TEST_F(ConsultTemplate, ATitleClickReplacesEverythingFromTheLastOrderByMarkerOn)
{
    // Two marker lines, the first with text after it. Only the last one starts the replaced part,
    // so the earlier marker stays and "-- trailing" disappears along with the old ORDER BY.
    Open({QStringLiteral("select codigo, nome from item"), QStringLiteral("/* Clausula WHERE */"),
          QStringLiteral("/* Clausula ORDER BY */ -- an earlier one"), QStringLiteral("/* Clausula ORDER BY */"),
          QStringLiteral("ORDER BY codigo"), QStringLiteral("-- trailing")});
    ClickTitle(1);
    const QStringList sorted{QStringLiteral("select codigo, nome from item"), QStringLiteral("/* Clausula WHERE */"),
                             QStringLiteral("/* Clausula ORDER BY */ -- an earlier one"),
                             QStringLiteral("/* Clausula ORDER BY */"), QStringLiteral("ORDER BY \"NOME\"")};
    EXPECT_EQ(Lines(), sorted);
    ASSERT_TRUE(query.Active());
    EXPECT_EQ(form->Grade->CellText(0, 1), QStringLiteral("a"));
    // The statement now ends in the marker and its ORDER BY "NOME". The click replaces that pair
    // with itself: nothing piles up and the order doesn't turn to descending.
    ClickTitle(1);
    EXPECT_EQ(Lines(), sorted) << "a second click gives the same statement";
    // Null means that every override cursor set during the clicks was taken off again.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ConsultTemplate, WithoutAMarkerOrWithOneOnlyOnTheFirstLineTheMarkersAreAppended)
{
    // The second statement has the marker on its first line, where it doesn't count: replacing
    // from there would wipe out the select itself. Both cases must end with the same three lines
    // appended.
    for (const QString& first : {QStringLiteral("select codigo, \"co\"\"r\" from item"),
                                 QStringLiteral("/* Clausula ORDER BY */ select codigo, \"co\"\"r\" from item")}) {
        Open({first});
        const QString field = form->Grade->Columns(1).FieldName();
        ASSERT_EQ(field.compare(QStringLiteral("co\"r"), Qt::CaseInsensitive), 0);
        ClickTitle(1); // the field name holds a double quote: doubled
        // Splits co"r into "co" and "r" and puts two quotes between them, so the expected line is
        // ORDER BY "co""r", in whatever case the field name has.
        EXPECT_EQ(Lines(),
                  QStringList({first, QStringLiteral("/* Clausula WHERE */"), QStringLiteral("/* Clausula ORDER BY */"),
                               QStringLiteral("ORDER BY \"") + field.left(2) + QStringLiteral("\"\"") + field.right(1)
                                   + QLatin1Char('"')}));
        ASSERT_TRUE(query.Active());
        // Of z, y and x the smallest is x, which belongs to codigo 3.
        EXPECT_EQ(form->Grade->CellText(0, 0), QStringLiteral("3"));
    }
}

TEST_F(ConsultTemplate, AnErrorOpeningTheSortedQueryReachesTheExceptionEventAndTheCursorIsBack)
{
    ExceptionLog errors;
    // The last of many rows fails when it is computed: the grid's first
    // screen opens, the sorted statement computes every row.
    conn->executeScript(QStringLiteral("create table muitos as with recursive n(i) as (select 1 union all "
                                       "select i + 1 from n where i < 5000) select i codigo from n"));
    // SQLite's abs() fails with an integer overflow on the smallest 64-bit integer, which has no
    // positive counterpart. It is written as -9223372036854775807 - 1 because the digits
    // 9223372036854775808 alone don't fit an integer and would be read as a real, which abs()
    // accepts.
    Open({QStringLiteral("select codigo, abs(case when codigo = 5000 then -9223372036854775807 - 1 "
                         "else codigo end) valor from muitos")});
    ClickTitle(1);
    ASSERT_EQ(errors.messages.size(), 1u);
    EXPECT_NE(errors.messages[0].find("overflow"), std::string::npos) << errors.messages[0];
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ConsultTemplate, EnterInTheGridMovesTheColumnRightAndWrapsAndTheGridGetsTheKey)
{
    Open({QStringLiteral("select codigo, nome, \"co\"\"r\" from item")});
    // Leaves columns 0 and 2 visible, so two Enters go from 0 to 2 and back to 0.
    form->Grade->Columns(1).SetVisible(false);
    QStringList keys;
    form->Grade->OnKeyPress = [&](QObject*, QChar& k) { keys << QString::number(k.unicode()); };
    form->SetActiveControl(form->Grade);
    ASSERT_EQ(form->Grade->SelectedIndex(), 0);
    QTest::keyClick(form->Grade, Qt::Key_Return);
    EXPECT_EQ(form->Grade->SelectedIndex(), 2) << "the hidden column is passed over";
    QTest::keyClick(form->Grade, Qt::Key_Return);
    EXPECT_EQ(form->Grade->SelectedIndex(), 0);
    // 13 is the carriage return: the grid's own handler sees each Enter even though the form also
    // uses it to move the column.
    EXPECT_EQ(keys, QStringList({"13", "13"}));
    EXPECT_EQ(QApplication::focusWidget(), form->Grade);
}

} // namespace
