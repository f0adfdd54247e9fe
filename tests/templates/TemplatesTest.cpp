// The window templates driven with real keys and clicks: the toolbar of
// each template, Enter in an edit and a memo, Esc in each family, and the
// guard of the report-filter template's buttons.

#include "../forms/FormsTestSupport.h"

#include "platform/forms/Abort.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Resource.h"
#include "platform/lang/LangDispatcher.h"
#include "platform/report/Devices.h"
#include "platform/report/Report.h"
#include "platform/report/RowSource.h"
#include "templates/C_Consult_Form5.h"
#include "templates/C_Print_Form5.h"
#include "templates/U_Preview.h"

#include <QApplication>
#include <QTimer>

#include <stdexcept>

using namespace orvex::forms;
using orvex::forms::test::ExceptionLog;
using orvex::forms::test::ShowActive;

namespace {

// The visible toolbar buttons' captions, left to right.
QStringList VisibleButtons(TForm* form, TToolBar* bar)
{
    // isVisibleTo asks whether a button would show if the form did, so the result leaves out
    // buttons hidden on their own account or with a parent below the form.
    QList<QAbstractButton*> buttons;
    for (QObject* c : bar->children())
        if (auto* b = qobject_cast<QAbstractButton*>(c); b && b->isVisibleTo(form))
            buttons.append(b);
    // children() does not follow the position on screen, so the x coordinate decides the order
    // that the expected lists are written in.
    std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    QStringList captions;
    for (auto* b : buttons)
        captions.append(b->text());
    return captions;
}

TEST(Templates, EachTemplateHasItsToolbarSizesAndCaptions)
{
    struct Case {
        const char* name;
        // A function rather than a form, so that each window is created only at its turn in the
        // loop, after the one before has been freed.
        std::function<TForm*()> create;
        QString caption;
        QSize client;
        // Whether the window has one size only, which the test reads from equal minimum and
        // maximum sizes.
        bool fixed;
        QStringList buttons;
    };
    const Case cases[] = {
        {"global",
         [] { return Application().CreateForm<TF_Global_Form5>(nullptr); },
         "<Inserir um Título>",
         {398, 210},
         true,
         {}},
        {"single",
         [] { return Application().CreateForm<TF_Single_Form5>(nullptr); },
         "<Inserir um Título>",
         {398, 210},
         false,
         {"&Sair"}},
        {"consult",
         [] { return Application().CreateForm<TF_Consult_Form5>(nullptr); },
         "F_Consult_Form5",
         {398, 210},
         false,
         {"&Sair", "&Localizar", "&Detalhes", "&Imprime"}},
        {"print",
         [] { return Application().CreateForm<TF_Print_Form5>(nullptr); },
         "Relatorio",
         {481, 199},
         true,
         {"&Visualiza", "&Imprime", "&Sair"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm* form = c.create();
        ShowActive(form);
        EXPECT_EQ(form->Caption(), c.caption);
        EXPECT_EQ(form->size(), c.client);
        EXPECT_EQ(form->minimumSize() == form->maximumSize(), c.fixed);
        auto* strip = form->FindComponent<TPanel>(QStringLiteral("Panel_ToolBar"));
        auto* bar = form->FindComponent<TToolBar>(QStringLiteral("ToolBar1"));
        auto* bevel = form->FindComponent<TBevel>(QStringLiteral("Bevel_Panel"));
        // The checks below dereference all three, so a missing component must end the test here.
        ASSERT_TRUE(strip && bar && bevel);
        // The strip is 37 high. The toolbar covers y 5 to 34 and the bevel y 34 to 36, so the
        // bevel's bottom line lies on the strip's last row and the two overlap by one row.
        EXPECT_EQ(strip->geometry(), QRect(0, 0, c.client.width(), 37));
        EXPECT_EQ(bar->geometry(), QRect(0, 5, c.client.width(), 30));
        EXPECT_EQ(bevel->geometry(), QRect(0, 34, c.client.width(), 3));
        EXPECT_EQ(bevel->Shape(), TBevel::TShape::BottomLine);
        EXPECT_EQ(strip->palette().color(QPalette::Window), QColor(Qt::white));
        EXPECT_EQ(VisibleButtons(form, bar), c.buttons);
        // findChildren also returns the hidden buttons, so the common look is checked for those
        // that the caption list above leaves out.
        for (auto* b : bar->findChildren<TSpeedButton*>()) {
            EXPECT_EQ(b->size(), QSize(65, 26)) << b->objectName().toStdString();
            EXPECT_TRUE(b->font().bold());
            EXPECT_EQ(b->palette().color(QPalette::ButtonText), QColor(0, 0, 128));
        }
        form->Free();
    }
}

// A window of the single-template chain with an edit, a memo and a second
// edit, whose B_SairClick replaces the template's and calls it.
const char* const SingleJson = R"({
  "class": "TF_TesteSingle", "inherits": "TF_Consult_Form5",
  "components": [
    {"kind": "edit", "name": "E_Um", "left": 8, "top": 48, "width": 120, "height": 21},
    {"kind": "memo", "name": "M_Dois", "left": 8, "top": 76, "width": 120, "height": 60},
    {"kind": "edit", "name": "E_Tres", "left": 8, "top": 144, "width": 120, "height": 21}
  ]})";

// Adds three fields to the consult template through a resource of its own and counts the calls of
// its close handler. The names given in Declare tie the components in SingleJson to the pointers
// below.
class TF_TesteSingle : public TF_Consult_Form5 {
public:
    using TF_Consult_Form5::TF_Consult_Form5;
    TEdit* E_Um = nullptr;
    TMemo* M_Dois = nullptr;
    TEdit* E_Tres = nullptr;
    // Number of times B_SairClick has run, from whichever key or button.
    int sair = 0;

protected:
    void Declare(TFormDeclaration& D) override
    {
        TF_Consult_Form5::Declare(D);
        // Has to be the name under which SetUpTestSuite registers SingleJson.
        D.Resource(QStringLiteral("TF_TesteSingle"));
        D.Member(QStringLiteral("E_Um"), E_Um);
        D.Member(QStringLiteral("M_Dois"), M_Dois);
        D.Member(QStringLiteral("E_Tres"), E_Tres);
    }
    void B_SairClick(QObject* Sender) override
    {
        ++sair;
        TF_Consult_Form5::B_SairClick(Sender);
    }
};

class SingleTemplate : public ::testing::Test {
protected:
    // Runs once, before the first SetUp, because creating the form already needs the resource.
    static void SetUpTestSuite() { RegisterFormResource(QStringLiteral("TF_TesteSingle"), SingleJson); }
    void SetUp() override
    {
        form = Application().CreateForm<TF_TesteSingle>(nullptr);
        ShowActive(form);
        // Every test of this suite starts from a focused E_Um.
        form->SetActiveControl(form->E_Um);
    }
    void TearDown() override { form->Free(); }
    TF_TesteSingle* form = nullptr;
};

TEST_F(SingleTemplate, EnterMovesOnFromAnEditAndTypesANewLineInAMemo)
{
    QTest::keyClicks(form->E_Um, QStringLiteral("ab"));
    QTest::keyClick(form->E_Um, Qt::Key_Return);
    // The Return key must only move the focus and leave no trace in the text.
    EXPECT_EQ(form->E_Um->Text(), QStringLiteral("ab"));
    ASSERT_EQ(QApplication::focusWidget(), form->M_Dois);
    QTest::keyClick(form->M_Dois, 'x');
    QTest::keyClick(form->M_Dois, Qt::Key_Return);
    QTest::keyClick(form->M_Dois, 'y');
    // Focus stays in the memo after Return, which is why the y lands on the second line.
    EXPECT_EQ(form->M_Dois->Text(), QStringLiteral("x\ny"));
    EXPECT_EQ(QApplication::focusWidget(), form->M_Dois);
    // Keypad Enter is Enter too.
    form->SetActiveControl(form->E_Tres);
    QTest::keyClick(form->E_Tres, Qt::Key_Enter, Qt::KeypadModifier);
    // Nothing is said about where the focus goes from here, only that Enter did not leave it in
    // this edit.
    EXPECT_NE(QApplication::focusWidget(), form->E_Tres);
}

TEST_F(SingleTemplate, EscClosesThroughTheCloseButtonsHandler)
{
    QTest::keyClick(form->E_Um, Qt::Key_Escape);
    // Exactly one call: Esc reaches the override, and the override hands on to the template's
    // handler, which closes the window.
    EXPECT_EQ(form->sair, 1);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(SingleTemplate, LocalizaCommitsTheFocusedField)
{
    QStringList exits;
    // The handler notes the sender's name, so the list shows which field was left and how often.
    form->E_Um->OnExit = [&](QObject* s) { exits << s->objectName(); };
    QTest::mouseClick(form->B_Localiza, Qt::LeftButton);
    EXPECT_EQ(exits, QStringList{"E_Um"});
    // No control stays active after the click, which is what makes the focused field run its exit
    // code.
    EXPECT_EQ(form->ActiveControl(), nullptr);
}

// A report window: its resource binds "&Imprime" to its own
// B_VisualizaClick, as the commission window does.
const char* const PrintJson = R"({
  "class": "TF_TesteRelatorio", "inherits": "TF_Print_Form5",
  "form": {"caption": "Meu Relatório"},
  "components": [
    {"name": "B_Imprime", "OnClick": "B_VisualizaClick"},
    {"name": "ToolBar1", "children": [
      {"kind": "speedButton", "name": "B_Configura", "width": 65, "height": 26, "caption": "&Configura",
       "OnClick": "B_ConfiguraClick"}]},
    {"kind": "edit", "name": "E_Campo", "left": 8, "top": 48, "width": 120, "height": 21, "OnExit": "E_CampoExit"},
    {"kind": "edit", "name": "E_Outro", "left": 8, "top": 76, "width": 120, "height": 21}
  ]})";

// Writes field exits and report runs to one journal, so a test can compare their order.
// B_VisualizaClick serves both B_Visualiza and B_Imprime, because PrintJson rebinds the second.
class TF_TesteRelatorio : public TF_Print_Form5 {
public:
    using TF_Print_Form5::TF_Print_Form5;
    TEdit* E_Campo = nullptr;
    TEdit* E_Outro = nullptr;
    QStringList journal;
    // Optional code run inside the report handler, after its journal line; tests use it to click
    // again or to throw while the action is under way.
    std::function<void()> during;

protected:
    void Declare(TFormDeclaration& D) override
    {
        TF_Print_Form5::Declare(D);
        D.Resource(QStringLiteral("TF_TesteRelatorio"));
        // The name must equal the OnExit value in PrintJson. The click handlers named there are
        // not declared here, so they have to come from the template; the virtual override still
        // receives the calls.
        D.Handler(QStringLiteral("E_CampoExit"), &TF_TesteRelatorio::E_CampoExit);
        D.Member(QStringLiteral("E_Campo"), E_Campo);
        D.Member(QStringLiteral("E_Outro"), E_Outro);
    }
    void E_CampoExit(QObject*)
    {
        // Written before the possible Abort, so a refused exit still leaves its line.
        journal << "exit " + E_Campo->Text();
        if (E_Campo->Text() == QLatin1String("erro"))
            Abort();
    }
    void B_VisualizaClick(QObject* Sender) override
    {
        // The template's handler comes first; if it raises, neither the journal line nor during is
        // reached.
        TF_Print_Form5::B_VisualizaClick(Sender);
        // The sender's name tells apart the two buttons that share this handler.
        journal << "report " + Sender->objectName();
        if (during)
            during();
    }
};

class PrintTemplate : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterFormResource(QStringLiteral("TF_TesteRelatorio"), PrintJson); }
    void SetUp() override
    {
        form = Application().CreateForm<TF_TesteRelatorio>(nullptr);
        ShowActive(form);
        form->SetActiveControl(form->E_Campo);
        // Showing the form and setting the focus may already have caused an exit, so the journal
        // starts empty for the test itself.
        form->journal.clear();
    }
    void TearDown() override { form->Free(); }
    TF_TesteRelatorio* form = nullptr;
};

TEST_F(PrintTemplate, TheGuardCommitsTheFieldAndPassesTheClickedButton)
{
    QTest::keyClicks(form->E_Campo, QStringLiteral("ok"));
    QTest::mouseClick(form->B_Visualiza, Qt::LeftButton);
    QTest::mouseClick(form->B_Imprime, Qt::LeftButton);
    // The first click commits the field and the second finds nothing left to commit, hence a
    // single "exit ok". Each report line carries the name of the button really clicked.
    EXPECT_EQ(form->journal, QStringList({"exit ok", "report B_Visualiza", "report B_Imprime"}));
}

TEST_F(PrintTemplate, AFieldWhoseExitRaisesStopsTheAction)
{
    QTest::keyClicks(form->E_Campo, QStringLiteral("erro"));
    QTest::mouseClick(form->B_Visualiza, Qt::LeftButton);
    // The exit ran and raised, and no "report" line follows, so the action never started.
    EXPECT_EQ(form->journal, QStringList{"exit erro"});
    // The rejected field has the focus, ready to be corrected.
    EXPECT_EQ(QApplication::focusWidget(), form->E_Campo);
}

TEST_F(PrintTemplate, ASecondClickWhileTheActionRunsIsRefusedSilently)
{
    ExceptionLog errors;
    int inner = 0;
    form->during = [&] {
        // Only the first run clicks. If the inner click were let through, the second run would
        // find inner at 1 and stop, so the test would fail with an extra journal line instead of
        // recursing without end.
        if (inner++ == 0)
            QTest::mouseClick(form->B_Visualiza, Qt::LeftButton); // the handler clicks again
    };
    QTest::mouseClick(form->B_Visualiza, Qt::LeftButton);
    // Nothing was typed, so the exit line ends after its blank. One report line proves that the
    // inner click did not reach the journal.
    EXPECT_EQ(form->journal, QStringList({"exit ", "report B_Visualiza"}));
    EXPECT_TRUE(errors.messages.empty());
    // Afterwards the button works again.
    QTest::mouseClick(form->B_Visualiza, Qt::LeftButton);
    // The two lines from before plus one new report. The field was already left, so no second exit
    // is added.
    EXPECT_EQ(form->journal.size(), 3);
}

TEST_F(PrintTemplate, TheFlagIsResetWhenTheHandlerRaises)
{
    ExceptionLog errors;
    form->during = [] { throw std::runtime_error("falhou"); };
    QTest::mouseClick(form->B_Visualiza, Qt::LeftButton);
    // The exception must arrive in the log with its own message instead of escaping through the
    // click.
    ASSERT_EQ(errors.messages, std::vector<std::string>{"falhou"});
    form->during = nullptr;
    QTest::mouseClick(form->B_Visualiza, Qt::LeftButton);
    EXPECT_EQ(form->journal.last(), QStringLiteral("report B_Visualiza"));
}

TEST_F(PrintTemplate, EnterMovesOnAndEscDoesNothing)
{
    QTest::keyClick(form->E_Campo, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), form->E_Outro);
    // Unlike the single template, where Esc closes the window, this family has to stay open.
    QTest::keyClick(form->E_Outro, Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
}

TEST(PrintTemplateTexts, TheThreeLanguages)
{
    using namespace orvex::lang;
    struct Case {
        int language;
        QStringList captions; // window, Visualiza, Imprime, Envia, Sair, Exportar, Cancelar
        QStringList hints; // Visualiza, Imprime, Envia, Sair, Cancelar
        QStringList dialogs; // Warning, Information, Yes, Cancel, Ignore, YesToAll, Help
    };
    // Shared by two cases: with Portuguese active the message dialogs are expected to keep the
    // English texts.
    const QStringList english{"Warning", "Information", "&Yes", "Cancel", "&Ignore", "Yes to &All", "&Help"};
    // The cases run on one form, each switching from the language before, so a text left over from
    // the previous language shows up as a difference. The caption of B_Exportar is the same in all
    // three.
    const Case cases[] = {
        {Spanish,
         {"Reporte", "&Ver", "&Imprime", "&Envia", "&Salir", "E&xportar", "Cancelar"},
         {"Vea el informe en video", "Imprimir el informe", "Enviar correo", "Cierre la ventana",
          "Detener las consultas del informe (Esc)"},
         {"Advertencia", "Información", "&Sí", "Cancelar", "&Pasar por alto", "Sí &a todo", "&Ayudar"}},
        {English,
         {"Report", "&View", "&Print", "&Send", "E&xit", "E&xportar", "Cancel"},
         {"View the report on video", "Print the report", "Send E-mail", "Close the window",
          "Stop the report's queries (Esc)"},
         english},
        {Portuguese,
         {"Relatorio", "&Visualiza", "&Imprime", "&Envia", "&Sair", "E&xportar", "Cancelar"},
         {"Exibir o relatório em vídeo", "Imprimir o relatório", "Enviar E-mail", "Fechar a janela",
          "Parar as consultas do relatório (Esc)"},
         english},
    };
    // Declared before the form is created and still alive when the form is freed at the end, so
    // the form never holds a dispatcher that is gone.
    TLangDispatcher dispatcher;
    auto* form = Application().CreateForm<TF_Print_Form5>(nullptr);
    form->siLang_F_Print_Form5.SetDispatcher(&dispatcher);
    for (const Case& c : cases) {
        dispatcher.SetActiveLanguage(c.language);
        EXPECT_EQ(QStringList({form->Caption(), form->B_Visualiza->Caption(), form->B_Imprime->Caption(),
                               form->B_Envia->Caption(), form->B_Sair->Caption(), form->B_Exportar->Caption(),
                               form->B_Cancelar->Caption()}),
                  c.captions);
        EXPECT_EQ(QStringList({form->B_Visualiza->Hint(), form->B_Imprime->Hint(), form->B_Envia->Hint(),
                               form->B_Sair->Hint(), form->B_Cancelar->Hint()}),
                  c.hints);
        // This table is shared by all message dialogs rather than owned by the form, and switching
        // the language has to rewrite it as well.
        const TMessageDlgTexts& d = MessageDlgTexts();
        EXPECT_EQ(QStringList({d.Warning, d.Information, d.Yes, d.Cancel, d.Ignore, d.YesToAll, d.Help}), c.dialogs);
    }
    form->Free();
}

TEST_F(PrintTemplate, TextsADescendantChangedAreNotTranslated)
{
    orvex::lang::TLangDispatcher dispatcher;
    form->siLang_F_Print_Form5.SetDispatcher(&dispatcher);
    dispatcher.SetActiveLanguage(orvex::lang::Spanish);
    // PrintJson sets this caption itself, so the Spanish "Reporte" must not replace it. The button
    // below keeps the template's caption and is therefore translated.
    EXPECT_EQ(form->Caption(), QStringLiteral("Meu Relatório"));
    EXPECT_EQ(form->B_Visualiza->Caption(), QStringLiteral("&Ver"));
    // The dispatcher is local and dies before TearDown frees the form, so the form has to let go
    // of it first.
    form->siLang_F_Print_Form5.SetDispatcher(nullptr);
    // Switching to Spanish changed the shared dialog texts; assigning a default-constructed table
    // keeps them from reaching later tests.
    MessageDlgTexts() = TMessageDlgTexts();
}

TEST_F(PrintTemplate, PrintSetUpWithoutAPrinterSaysSo)
{
    // The message appears only where no printer is found, so on other machines there is nothing to
    // check.
    if (orvex::report::PrinterDevice::available())
        GTEST_SKIP() << "this machine has a printer";
    TMessageBoxLog boxes;
    // Looked up by name because B_Configura exists only in PrintJson and has no member in the
    // class.
    QTest::mouseClick(form->FindComponent<TSpeedButton>(QStringLiteral("B_Configura")), Qt::LeftButton);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Type, TMsgDlgType::Warning);
    EXPECT_TRUE(boxes.Texts()[0].startsWith(QStringLiteral("Nenhuma impressora"))) << boxes.Texts()[0].toStdString();
    EXPECT_TRUE(form->PrintDialog1->PageRange);
}

TEST_F(PrintTemplate, PreviewShowsTheReportInAPreviewOwnedByTheApplicationAndReleasesIt)
{
    // Declared before the report, which is given its address, so that it is destroyed after the
    // report.
    orvex::report::MemoryRowSource rows(QStringList{QStringLiteral("N")});
    rows.addRow({QVariant(qlonglong(7))});
    auto report = orvex::report::Report::fromJson(
        QByteArray(R"({"name": "r", "page": {"paper": "A4", "margins": 10}, "pipeline": "dados", "bands": [
        {"type": "detail", "name": "det", "height": 5, "components": [
        {"type": "dbText", "name": "n", "field": "n", "width": 30, "height": 4}]}]})"),
        QStringLiteral("r"));
    // The name has to match the "pipeline" entry in the JSON above.
    report->setPipeline(QStringLiteral("dados"), &rows);
    TF_Preview* shown = nullptr;
    bool owned = false;
    // Preview does not return until the window is closed, so this shot is queued beforehand and
    // fires in the preview's event loop. With no preview there, shown stays null and the check
    // after the call fails.
    QTimer::singleShot(0, [&] {
        shown = F_Preview;
        // Ownership has to be read while the window is open, as it is released by the time Preview
        // returns.
        owned = shown && Application().Components().contains(shown);
        if (shown)
            shown->Close();
    });
    form->Preview(form->B_Visualiza, report.get());
    // Only the address is compared; the window it pointed to is already gone and must not be
    // dereferenced.
    EXPECT_NE(shown, nullptr);
    EXPECT_TRUE(owned);
    EXPECT_EQ(F_Preview, nullptr);
    // A cleared F_Preview alone would not prove the release, so the application's components are
    // searched for any preview left behind.
    for (QObject* c : Application().Components())
        EXPECT_EQ(qobject_cast<TF_Preview*>(c), nullptr) << "the preview is released";
}

} // namespace
