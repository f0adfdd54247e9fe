// The two earlier lookup dialogs driven through F_PesquisaGlobal2 and
// F_PesquisaGlobal: their own operator order, no single-match rule, no
// hidden ROWID; the caller-written statement with its search parameter,
// GetResults, and the title click that rewrites the statement's ORDER BY.

#include "LookupFixture.h"

#include "lookup/C_PesquisaGlobal.h"
#include "lookup/C_PesquisaGlobal2.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "lookup/C_PesquisaGlobal5Report.h"
#include "lookup/Pesquisa.h"
#include "platform/forms/Dialogs.h"

using namespace lookup_test;
using orvex::db::Value;

namespace {

// Drives the lookup dialogs as a user would, with typed keys and mouse clicks, after a first test
// that looks at the forms without opening them. A dialog run has two halves: a block is handed to
// WhenShown, then Open is called and the block runs while the dialog is up. The block therefore
// has to come first and end with a key that closes the dialog. Open gives the accepted row's
// value, or null after Esc. The tests for F_PesquisaGlobal share a fixture that sets statement,
// result field and search flag beforehand, because its Open takes no arguments.
TEST_F(LookupTest, EveryLookupHasItsIconTheSearchButtonsTheirPictureAndLabelsShow)
{
    const orvex::forms::TForm* dialogs[] = {F_PesquisaGlobal, F_PesquisaGlobal2, F_PesquisaGlobal5,
                                            F_PesquisaGlobal5Report};
    for (const orvex::forms::TForm* f : dialogs)
        EXPECT_FALSE(f->windowIcon().availableSizes().isEmpty()) << f->metaObject()->className();
    for (const orvex::forms::TSpeedButton* b : {F_PesquisaGlobal->B_Pesquisa, F_PesquisaGlobal2->B_Pesquisa}) {
        EXPECT_FALSE(b->icon().availableSizes().isEmpty());
        EXPECT_EQ(b->text(), QStringLiteral("&Pesquisar"));
        EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    }
    // A label without a size of its own takes its text's: it shows inside
    // the search panel, left of the mode options.
    const QRect label = F_PesquisaGlobal->Label1->geometry();
    EXPECT_LT(label.bottom(), F_PesquisaGlobal->Panel1->height());
    // horizontalAdvance is the width the caption needs in the label's own font; a narrower label
    // would cut the text.
    EXPECT_GE(label.width(),
              F_PesquisaGlobal->Label1->fontMetrics().horizontalAdvance(QStringLiteral("Modo de Pesquisa:")));
    EXPECT_LE(label.right(), F_PesquisaGlobal->RadioButton1->x()) << label.right();
}

// Opens the same statement twice: first with the word search, where one Return searches and a
// second one accepts the row, then in the plain style, where F3 must leave the statement alone and
// Esc gives null.
TEST_F(LookupTest, EarlierDialogNeverClosesOnASearchAndShowsRowId)
{
    const QString sql = QStringLiteral("select rowid, codigo, nome from cliente");
    TF_PesquisaGlobal2* f = F_PesquisaGlobal2;
    WhenShown(f, [&] {
        EXPECT_EQ(f->ComboBox2->Text(), QStringLiteral("Contendo"));
        EXPECT_EQ(f->ComboBox1->count(), 3);
        EXPECT_EQ(f->ComboBox1->itemText(0).toUpper(), QStringLiteral("ROWID"));
        EXPECT_TRUE(f->DBGrid1->Columns(0).Visible());
        EXPECT_EQ(QApplication::focusWidget(), f->Word_Search);
        Type(QStringLiteral("sul"));
        Key(Qt::Key_Return); // searches, then the grid takes the focus
        // The typed sul becomes %SUL% because the column is wrapped in Upper, so both sides have
        // to be in capitals to match. The caller's statement stays whole as a subquery, and
        // nothing follows the second marker because no title was clicked.
        EXPECT_EQ(f->Query.SQL().lines(),
                  (QStringList{QStringLiteral("SELECT * FROM ("), sql, QStringLiteral(")"), orvex::lookup::WhereMarker,
                               QStringLiteral("WHERE Upper(\"NOME\") LIKE '%SUL%' "), orvex::lookup::OrderByMarker}));
        EXPECT_EQ(f->DBGrid1->RowCount(), 1);
        EXPECT_EQ(f->ModalResult(), orvex::forms::mrNone) << "one row leaves the dialog open";
        EXPECT_EQ(QApplication::focusWidget(), f->DBGrid1);
        // The grid has the focus now, so this Return accepts the row and closes the dialog.
        Key(Qt::Key_Return);
    });
    EXPECT_EQ(f->Open(sql, 2, 3, 1, C_PesquisaGlobal2::pgWordSearch).toInt(), 2);

    WhenShown(f, [&] {
        EXPECT_TRUE(f->Panel1->isHidden());
        const QStringList before = f->Query.SQL().lines();
        f->DBGrid1->setFocus();
        Key(Qt::Key_F3);
        EXPECT_EQ(f->Query.SQL().lines(), before) << "no search in the plain style";
        Key(Qt::Key_Escape);
    });
    EXPECT_TRUE(f->Open(sql, 2, 3, 1, C_PesquisaGlobal2::pgSingle).isNull());
}

// Prepares F_PesquisaGlobal with a statement that carries its own :WordSearch condition. The
// dialog is read only after the base set-up has run, and a test may replace the statement before
// it calls Open.
class OldestLookupTest : public LookupTest {
protected:
    TF_PesquisaGlobal* f = nullptr;
    const QString sql = QStringLiteral("select codigo, nome from cliente where upper(nome) like :WordSearch");
    void SetUp() override
    {
        LookupTest::SetUp();
        f = F_PesquisaGlobal;
        f->Query.SQL().Add(sql);
        // Fields count from 1: in codigo, nome the 2 stands for nome, so Open returns a name and
        // not a code.
        f->ResultField = 2;
        f->WordSearch = true;
    }
};

// Clicks one title three times, searches within the resulting order, accepts a row and then
// cancels a second run. The exact statement text is compared after each click, blanks included.
TEST_F(OldestLookupTest, TitleClicksAlternateTheOrderAndKeepTheCondition)
{
    // base ends with a blank and cond begins with one, so the first rewrite already has two blanks
    // before where.
    const QString base = QStringLiteral("select codigo, nome from cliente ");
    const QString cond = QStringLiteral(" where upper(nome) like :WordSearch");
    const QString asc = QStringLiteral(" order by \"NOME\" ASC /* ORDER ASC */");
    const QString desc = QStringLiteral(" order by \"NOME\" DESC /* ORDER DESC */");
    const QStringList nomes{QStringLiteral("Açougue Ávila"), QStringLiteral("Carnes do Sul"),
                            QStringLiteral("Casa de Carnes"), QStringLiteral("Frigorífico D'Oeste"),
                            QStringLiteral("Mercado Central")};
    QStringList reversed = nomes;
    std::reverse(reversed.begin(), reversed.end());
    WhenShown(f, [&] {
        // The empty search text matches every row whose name is not null.
        EXPECT_EQ(f->Query.ParamByName(QStringLiteral("WordSearch")).AsValue().toString(), QStringLiteral("%%"));
        EXPECT_EQ(f->DBGrid1->RowCount(), 5);
        ClickTitle(f->DBGrid1, 1);
        EXPECT_EQ(f->Query.SQL().lines(), QStringList{base + cond + asc});
        EXPECT_EQ(Column(f->DBGrid1, 1), nomes);
        ClickTitle(f->DBGrid1, 1);
        // The old ORDER BY is replaced, not added to, while one more blank lands before where: two
        // after the first click, three after the second, four after the third.
        EXPECT_EQ(f->Query.SQL().lines(), QStringList{base + QLatin1Char(' ') + cond + desc});
        EXPECT_EQ(Column(f->DBGrid1, 1), reversed);
        ClickTitle(f->DBGrid1, 1);
        EXPECT_EQ(f->Query.SQL().lines(), QStringList{base + QStringLiteral("  ") + cond + asc});
        EXPECT_EQ(Column(f->DBGrid1, 1), nomes);
        // The bound value has to survive the changes of the SQL text, or the reopened query would
        // lose its search text.
        EXPECT_EQ(f->Query.ParamByName(QStringLiteral("WordSearch")).AsValue().toString(), QStringLiteral("%%"));

        // A search with "Iniciado por" keeps the order.
        QTest::mouseClick(f->RadioButton2, Qt::LeftButton);
        f->Word_Search->setFocus();
        Type(QStringLiteral(" ca "));
        Key(Qt::Key_Return);
        // The blanks around ca are trimmed, the text is put in capitals to match upper(nome), and
        // the percent sign comes only at the end: CA%.
        EXPECT_EQ(f->Query.ParamByName(QStringLiteral("WordSearch")).AsValue().toString(), QStringLiteral("CA%"));
        EXPECT_EQ(Column(f->DBGrid1, 1),
                  (QStringList{QStringLiteral("Carnes do Sul"), QStringLiteral("Casa de Carnes")}));
        EXPECT_EQ(QApplication::focusWidget(), f->DBGrid1);
        // Moves from Carnes do Sul to Casa de Carnes, the row whose codigo 5 and name are expected
        // after Open.
        Key(Qt::Key_Down);
        Key(Qt::Key_Return);
    });
    EXPECT_EQ(f->Open().toString(), QStringLiteral("Casa de Carnes"));
    EXPECT_EQ(f->GetResults(1).toInt(), 5);
    EXPECT_EQ(f->GetResults(2).toString(), QStringLiteral("Casa de Carnes"));

    // Esc does nothing in the search panel; in the grid it cancels, and a
    // cancelled call keeps the row accepted before.
    WhenShown(f, [&] {
        EXPECT_EQ(QApplication::focusWidget(), f->Word_Search);
        EXPECT_TRUE(f->Word_Search->Text().isEmpty()) << "cleared at every show";
        Key(Qt::Key_Escape);
        EXPECT_EQ(f->ModalResult(), orvex::forms::mrNone);
        f->DBGrid1->setFocus();
        Key(Qt::Key_Escape);
    });
    EXPECT_TRUE(f->Open().isNull());
    // GetResults still answers with the earlier row, so only the null from Open tells a caller
    // that this run was cancelled.
    EXPECT_EQ(f->GetResults(1).toInt(), 5);
}

TEST_F(OldestLookupTest, TheStatementsOwnOrderAndARejectedRewrite)
{
    // Ordered already by the clicked column: no second ORDER BY.
    f->Query.SQL().Clear();
    f->Query.SQL().Add(QStringLiteral("select codigo \"C\", nome from cliente order by \"C\""));
    // This statement has no :WordSearch parameter, so the search is switched off and its panel
    // stays hidden.
    f->WordSearch = false;
    WhenShown(f, [&] {
        EXPECT_TRUE(f->Panel1->isHidden());
        ClickTitle(f->DBGrid1, 0);
        // The ORDER BY is cut off and the blank before it remains, which leaves the statement
        // without any order.
        EXPECT_EQ(f->Query.SQL().lines(), QStringList{QStringLiteral("select codigo \"C\", nome from cliente ")});
        f->DBGrid1->setFocus();
        Key(Qt::Key_Return);
    });
    EXPECT_EQ(f->Open().toString(), QStringLiteral("Açougue Ávila"));

    // "where" inside a text: the rewrite is refused by the database, the
    // statement is put back and reopened.
    orvex::forms::TMessageBoxLog boxes;
    const QString tricky = QStringLiteral("select 'somewhere' lugar, codigo from cliente");
    f->Query.SQL().Clear();
    f->Query.SQL().Add(tricky);
    WhenShown(f, [&] {
        ClickTitle(f->DBGrid1, 1);
        EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Erro no filtro!")});
        EXPECT_EQ(f->Query.SQL().lines(), QStringList{tricky});
        EXPECT_TRUE(f->Query.Active());
        // Six rows here against five in the test above: without a condition on nome, the row that
        // has no name shows too.
        EXPECT_EQ(f->DBGrid1->RowCount(), 6);
        Key(Qt::Key_Escape);
    });
    EXPECT_TRUE(f->Open().isNull());
    EXPECT_TRUE(errors.empty());
}

} // namespace
