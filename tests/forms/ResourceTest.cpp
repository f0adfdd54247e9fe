// Windows built from resources: the small example of a window class and
// its descendant, handlers bound to the most-derived class, typed members,
// alignment and anchors, window position, and the errors of a bad resource.

#include "FormsTestSupport.h"

#include "platform/forms/Controls.h"
#include "platform/forms/PopupMenu.h"
#include "platform/forms/Resource.h"

#include <QApplication>
#include <QCursor>
#include <QLayout>
#include <QScreen>
#include <QToolTip>

using namespace orvex::forms;
using orvex::forms::test::ShowActive;

namespace {

// The example: a window with a resource of its own and a descendant that
// changes one caption, adds a field and replaces a handler.
const char* const BaseJson = R"({
  "class": "TF_Exemplo",
  "form": {"caption": "Exemplo", "clientWidth": 300, "clientHeight": 200, "position": "screenCenter",
           "keyPreview": true, "popupMenu": "Menu", "OnKeyPress": "FormKeyPress"},
  "components": [
    {"kind": "panel", "name": "Topo", "align": "top", "height": 30, "bevelOuter": "none", "children": [
      {"kind": "toolBar", "name": "Barra", "align": "client", "children": [
        {"kind": "speedButton", "name": "B_Um", "width": 65, "height": 26, "caption": "&Um", "OnClick": "Clicar"},
        {"kind": "speedButton", "name": "B_Dois", "width": 65, "height": 26, "caption": "&Dois", "OnClick": "Clicar"}]}]},
    {"kind": "panel", "name": "Rodape", "align": "bottom", "height": 20},
    {"kind": "edit", "name": "E_Nome", "left": 10, "top": 40, "width": 100, "height": 21, "tabOrder": 1},
    {"kind": "edit", "name": "E_Codigo", "left": 10, "top": 70, "width": 100, "height": 21, "tabOrder": 0,
     "anchors": ["left", "top", "right"]},
    {"kind": "button", "name": "B_Ok", "left": 220, "top": 150, "width": 75, "height": 25, "caption": "OK",
     "anchors": ["right", "bottom"], "OnClick": "OkClick"},
    {"kind": "popupMenu", "name": "Menu", "children": [
      {"kind": "menuItem", "name": "Fechar1", "caption": "Fechar", "shortCut": "Ctrl+F", "OnClick": "Clicar"}]}
  ]})";

// Entries without a kind change an inherited component: B_Dois gets another caption, and Barra
// gets a child at index 0, ahead of B_Um. M_Obs is new and uses the kind nota, which the window
// class declares itself.
const char* const DerivedJson = R"({
  "class": "TF_ExemploFilho", "inherits": "TF_Exemplo",
  "form": {"caption": "Filho"},
  "components": [
    {"name": "B_Dois", "caption": "&Outro"},
    {"name": "Barra", "children": [
      {"kind": "speedButton", "name": "B_Zero", "index": 0, "width": 65, "height": 26, "caption": "&Zero",
       "OnClick": "Clicar"}]},
    {"kind": "nota", "name": "M_Obs", "left": 120, "top": 40, "width": 100, "height": 50, "lines": ["a", "b"]}
  ]})";

// The window class behind BaseJson. Declare ties the names in the resource to handlers and typed
// pointers; journal then shows which handler ran and for which sender.
class TF_Exemplo : public TForm {
public:
    using TForm::TForm;
    // These stay null until the window is built from its resource; each then points to the
    // component of the same name.
    TSpeedButton* B_Um = nullptr;
    TSpeedButton* B_Dois = nullptr;
    TEdit* E_Nome = nullptr;
    TButton* B_Ok = nullptr;
    QStringList journal;

protected:
    // A name that the resource gives for an event must be declared here, or building the window
    // fails, as the TF_SemHandler case shows.
    void Declare(TFormDeclaration& D) override
    {
        TForm::Declare(D);
        D.Resource(QStringLiteral("TF_Exemplo"));
        // A pointer to a virtual method calls the override of the actual object. TF_ExemploFilho
        // therefore gets its own Clicar without declaring the name again.
        D.Handler(QStringLiteral("Clicar"), &TF_Exemplo::Clicar);
        D.Handler(QStringLiteral("OkClick"), &TF_Exemplo::OkClick);
        D.Handler(QStringLiteral("FormKeyPress"), &TF_Exemplo::FormKeyPress);
        D.Member(QStringLiteral("B_Um"), B_Um);
        D.Member(QStringLiteral("B_Dois"), B_Dois);
        D.Member(QStringLiteral("E_Nome"), E_Nome);
        D.Member(QStringLiteral("B_Ok"), B_Ok);
    }
    virtual void Clicar(QObject* Sender) { journal << "base " + Sender->objectName(); }
    void OkClick(QObject*) { journal << QStringLiteral("ok"); }
    // Key is a reference, so what is written to it replaces the typed character: an x arrives in
    // the field as y, and other keys pass unchanged.
    void FormKeyPress(QObject*, QChar& Key)
    {
        if (Key == QLatin1Char('x'))
            Key = QLatin1Char('y');
    }
};

class TF_ExemploFilho : public TF_Exemplo {
public:
    using TF_Exemplo::TF_Exemplo;
    TMemo* M_Obs = nullptr;

protected:
    void Declare(TFormDeclaration& D) override
    {
        // The ancestor's declarations are kept, so inherited handlers and members stay bound; the
        // Resource call that follows names this class's own resource.
        TF_Exemplo::Declare(D);
        D.Resource(QStringLiteral("TF_ExemploFilho"));
        D.Member(QStringLiteral("M_Obs"), M_Obs);
        // A kind of the window's own: a memo that starts with a line of its own.
        TComponentKind memo = *FindComponentKind(QStringLiteral("memo"));
        // Only the creation differs from the copied memo kind, so properties such as lines still
        // work. The dynamic property nota marks the control, which lets the test tell that this
        // function made it.
        memo.Create = [](QObject* parent) -> QObject* {
            auto* m = new TMemo(qobject_cast<QWidget*>(parent));
            m->setProperty("nota", true);
            return m;
        };
        D.Kind(QStringLiteral("nota"), memo);
    }
    void Clicar(QObject* Sender) override { journal << "filho " + Sender->objectName(); }
};

// A descendant that replaces the handler by declaring the name again.
class TF_ExemploTabela : public TF_Exemplo {
public:
    using TF_Exemplo::TF_Exemplo;

protected:
    void Declare(TFormDeclaration& D) override
    {
        TF_Exemplo::Declare(D);
        // OkClick is not virtual, so an override could not replace it. The second declaration of
        // the name, made after the ancestor's, takes its place. With no Resource call here, the
        // window is built from TF_Exemplo's resource.
        D.Handler(QStringLiteral("OkClick"), &TF_ExemploTabela::OutroOk);
    }
    void OutroOk(QObject*) { journal << QStringLiteral("outro ok"); }
};

// A dialog with a flat button in bold navy, as the lookups' tool bars have.
class TF_Botao : public TForm {
public:
    using TForm::TForm;
    TSpeedButton* B_Plano = nullptr;

protected:
    void Declare(TFormDeclaration& D) override
    {
        TForm::Declare(D);
        D.Resource(QStringLiteral("TF_Botao"));
        D.Member(QStringLiteral("B_Plano"), B_Plano);
    }
};

class ResourceTest : public ::testing::Test {
protected:
    // Runs once, before the first test. The registrations are shared by the whole suite, and
    // TF_Exemplo also serves as the ancestor in the TF_Duplicado case. B_ComDica and B_SemDica
    // have the same hint and differ in showHint alone.
    static void SetUpTestSuite()
    {
        RegisterFormResource(QStringLiteral("TF_Exemplo"), BaseJson);
        RegisterFormResource(QStringLiteral("TF_ExemploFilho"), DerivedJson);
        RegisterFormResource(QStringLiteral("TF_Botao"), R"({
          "form": {"clientWidth": 200, "clientHeight": 100},
          "components": [{"kind": "speedButton", "name": "B_Plano", "left": 10, "top": 10, "width": 65,
                          "height": 26, "caption": "&Localizar", "font": {"bold": true, "color": "navy"}},
                         {"kind": "speedButton", "name": "B_ComDica", "left": 80, "top": 10, "width": 26,
                          "height": 26, "hint": "Dica"},
                         {"kind": "speedButton", "name": "B_SemDica", "left": 110, "top": 10, "width": 26,
                          "height": 26, "hint": "Dica", "showHint": false}]})");
    }
};

TEST_F(ResourceTest, TheResourceBuildsTheWindowAndFillsTheTypedMembers)
{
    auto* form = Application().CreateForm<TF_Exemplo>(nullptr);
    EXPECT_EQ(form->Caption(), QStringLiteral("Exemplo"));
    EXPECT_EQ(form->size(), QSize(300, 200));
    EXPECT_TRUE(form->KeyPreview);
    ASSERT_NE(form->B_Um, nullptr);
    // The typed member and the lookup by name must give the same object. Asking for the same name
    // with another type gives null instead of a wrongly typed pointer.
    EXPECT_EQ(form->B_Um, form->FindComponent<TSpeedButton>(QStringLiteral("B_Um")));
    EXPECT_EQ(form->FindComponent<TEdit>(QStringLiteral("B_Um")), nullptr) << "the type counts";
    EXPECT_EQ(form->FindComponent(QStringLiteral("Nada")), nullptr);
    EXPECT_EQ(form->B_Um->Caption(), QStringLiteral("&Um"));
    EXPECT_EQ(form->B_Um->size(), QSize(65, 26));
    EXPECT_EQ(PopupMenuOf(form), form->FindComponent<TPopupMenu>(QStringLiteral("Menu")));

    // Aligned panels take the edges; anchored controls follow a resize.
    auto* topo = form->FindComponent<TPanel>(QStringLiteral("Topo"));
    auto* rodape = form->FindComponent<TPanel>(QStringLiteral("Rodape"));
    auto* codigo = form->FindComponent<TEdit>(QStringLiteral("E_Codigo"));
    EXPECT_EQ(topo->geometry(), QRect(0, 0, 300, 30));
    // The bottom panel starts at the window's height less its own: 200 - 20 = 180, and after the
    // resize 300 - 20 = 280.
    EXPECT_EQ(rodape->geometry(), QRect(0, 180, 300, 20));
    form->resize(400, 300);
    // The window is not shown, so the layout is applied at once here instead of waiting for
    // events.
    form->layout()->activate();
    EXPECT_EQ(topo->geometry(), QRect(0, 0, 400, 30));
    EXPECT_EQ(rodape->geometry(), QRect(0, 280, 400, 20));
    // The window grew by 100 each way. Anchored right and bottom, the button moves from 220, 150
    // to 320, 250 and keeps its size.
    EXPECT_EQ(form->B_Ok->geometry(), QRect(320, 250, 75, 25));
    // Anchored left and right, the field keeps its left edge at 10 and takes the extra 100 as
    // width. E_Nome below names no anchors and does not change.
    EXPECT_EQ(codigo->geometry(), QRect(10, 70, 200, 21));
    EXPECT_EQ(form->E_Nome->geometry(), QRect(10, 40, 100, 21));
    form->Free();
}

TEST_F(ResourceTest, EventsBindToTheMostDerivedHandlerAndTheTabOrderFollowsTheResource)
{
    // The descendant is built from both resources: what DerivedJson does not mention, such as B_Um
    // and B_Ok, comes from BaseJson.
    auto* form = Application().CreateForm<TF_ExemploFilho>(nullptr);
    ShowActive(form);
    EXPECT_EQ(form->Caption(), QStringLiteral("Filho"));
    EXPECT_EQ(form->B_Dois->Caption(), QStringLiteral("&Outro"));
    ASSERT_NE(form->M_Obs, nullptr);
    EXPECT_EQ(form->M_Obs->Text(), QStringLiteral("a\nb"));
    EXPECT_TRUE(form->M_Obs->property("nota").toBool()) << "made by the window's own kind";

    // Every control naming "Clicar" runs the descendant's handler, the menu
    // shortcut included; the added button comes first in the bar.
    auto* zero = form->FindComponent<TSpeedButton>(QStringLiteral("B_Zero"));
    ASSERT_NE(zero, nullptr);
    // Creation order alone would put B_Zero last, since its entry is in the descendant's resource;
    // index 0 moves it to the left of B_Um.
    EXPECT_LT(zero->x(), form->B_Um->x());
    QTest::mouseClick(zero, Qt::LeftButton);
    QTest::mouseClick(form->B_Um, Qt::LeftButton);
    QTest::mouseClick(form->B_Dois, Qt::LeftButton);
    // The key goes to the control that has the focus and finds Ctrl+F in the form's own menu. The
    // sender is the menu item, so the journal gets "filho Fechar1".
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    QTest::mouseClick(form->B_Ok, Qt::LeftButton);
    // The last entry is the ancestor's, as TF_ExemploFilho leaves OkClick alone.
    EXPECT_EQ(form->journal, QStringList({"filho B_Zero", "filho B_Um", "filho B_Dois", "filho Fechar1", "ok"}));

    // tabOrder 0 before 1: the window opens in E_Codigo, Tab goes to E_Nome.
    auto* codigo = form->FindComponent<TEdit>(QStringLiteral("E_Codigo"));
    codigo->setFocus();
    // E_Codigo stands after E_Nome in the resource, so a Tab that followed the order of the
    // entries would not go back to E_Nome.
    QTest::keyClick(codigo, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->E_Nome);
    // The form's key preview, bound by name, changes the typed key.
    QTest::keyClick(form->E_Nome, 'x');
    EXPECT_EQ(form->E_Nome->Text(), QStringLiteral("y"));
    form->Free();

    auto* table = Application().CreateForm<TF_ExemploTabela>(nullptr);
    // Click() runs the handler without the window being shown.
    table->B_Ok->Click();
    EXPECT_EQ(table->journal, QStringList{"outro ok"});
    table->Free();
}

TEST_F(ResourceTest, AWindowOpensCentredOnTheScreenAlsoWhenRestoredFromMaximised)
{
    auto* form = Application().CreateForm<TF_Exemplo>(nullptr);
    const QRect screen = form->screen()->availableGeometry();
    form->Show();
    // The check allows a few pixels, because center() rounds to whole pixels and need not match
    // the screen's centre exactly.
    EXPECT_NEAR(form->geometry().center().x(), screen.center().x(), 4);
    EXPECT_NEAR(form->geometry().center().y(), screen.center().y(), 4);
    form->Hide();
    // Moved to the corner while hidden, so the centred place from the first Show cannot satisfy
    // the last checks by itself.
    form->move(0, 0);
    form->setWindowState(Qt::WindowMaximized);
    form->Show();
    // The change of window state may arrive later through events, so the width is polled. Anything
    // over 300, the normal width, means that the maximised size is in effect.
    QTRY_VERIFY(form->width() > 300);
    form->showNormal();
    QTRY_COMPARE(form->width(), 300);
    EXPECT_EQ(form->size(), QSize(300, 200));
    EXPECT_NEAR(form->geometry().center().x(), screen.center().x(), 4);
    EXPECT_NEAR(form->geometry().center().y(), screen.center().y(), 4);
    form->Free();
}

// A window whose resource is given by the test.
class TF_Errado : public TForm {
public:
    // Declare reads m_resource, so it has to run once the object is fully constructed: a virtual
    // call made from the TForm constructor would not reach this class.
    TF_Errado(QObject* owner, QString resource)
        : TForm(owner)
        , m_resource(std::move(resource))
    {
    }
    TEdit* E_Nome = nullptr;

protected:
    void Declare(TFormDeclaration& D) override
    {
        D.Resource(m_resource);
        // The type of the std::function carries the event's signature. Tecla also takes a QChar&,
        // which is why the TF_Assinatura case cannot bind it to OnChange.
        D.Handler(QStringLiteral("Clicar"), std::function<void(QObject*)>([](QObject*) {}));
        D.Handler(QStringLiteral("Tecla"), std::function<void(QObject*, QChar&)>([](QObject*, QChar&) {}));
        // Only one case needs the typed member: TF_SemMembro makes a label called E_Nome, while
        // the pointer expects a TEdit.
        if (m_resource != QLatin1String("TF_SemMembro"))
            return;
        D.Member(QStringLiteral("E_Nome"), E_Nome);
    }
    QString m_resource;
};

TEST_F(ResourceTest, ABadResourceGivesAClearErrorAndLeavesNoWindow)
{
    // One bad resource and the start of the error it must give; name is both the resource's name
    // and the first word of the message.
    struct Case {
        const char* name;
        const char* json;
        const char* message;
    };
    // Each resource has one fault, but TF_Duplicado also inherits the handler names OkClick and
    // FormKeyPress, which TF_Errado does not declare. Its expected message therefore needs the
    // duplicate to be reported ahead of those handlers.
    const Case cases[] = {
        {"TF_SemHandler", R"({"components": [{"kind": "button", "name": "B_Ok", "OnClick": "B_OkClick"}]})",
         "TF_SemHandler: component B_Ok: OnClick names the handler B_OkClick, which the window does not have"},
        {"TF_SemAncestral", R"({"inherits": "TF_Inexistente"})",
         "TF_SemAncestral: the resource TF_SemAncestral names an unknown ancestor TF_Inexistente"},
        {"TF_SemTipo", R"({"components": [{"kind": "knob", "name": "K1"}]})",
         "TF_SemTipo: component K1: unknown component kind knob"},
        {"TF_Propriedade", R"({"components": [{"kind": "edit", "name": "E1", "capton": "x"}]})",
         "TF_Propriedade: component E1: unknown property capton"},
        {"TF_Evento", R"({"components": [{"kind": "label", "name": "L1", "OnClik": "Clicar"}]})",
         "TF_Evento: component L1: it has no event OnClik"},
        {"TF_Assinatura", R"({"components": [{"kind": "edit", "name": "E1", "OnChange": "Tecla"}]})",
         "TF_Assinatura: component E1: the handler Tecla does not fit the event OnChange"},
        {"TF_SemMembro", R"({"components": [{"kind": "label", "name": "E_Nome"}]})",
         "TF_SemMembro: component E_Nome is not of the type the window expects"},
        {"TF_Duplicado", R"({"inherits": "TF_Exemplo", "components": [{"kind": "edit", "name": "E_Nome"}]})",
         "TF_Duplicado: component E_Nome is declared twice"},
        {"TF_Json", R"({"components": [)", "TF_Json: resource TF_Json is not a JSON object"},
        {"TF_Icone", R"({"form": {"icon": ":/pictures/nao_existe.png"}})",
         "TF_Icone: icon :/pictures/nao_existe.png cannot be read"},
        {"TF_Figura", R"({"components": [{"kind": "speedButton", "name": "B1", "picture": "nao_existe.png"}]})",
         "TF_Figura: component B1: picture nao_existe.png cannot be read"},
    };
    // The windows below are owned by the application, so one left behind after a failed build
    // would raise this count.
    const qsizetype before = Application().Components().size();
    for (const Case& c : cases) {
        RegisterFormResource(QString::fromLatin1(c.name), QByteArray(c.json));
        try {
            Application().CreateForm<TF_Errado>(&Application(), QString::fromLatin1(c.name));
            // Reached only when the window was built without an exception. The loop then goes on,
            // so one run reports every case that fails.
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const EResourceError& e) {
            // Only the start is compared, so a message may go on with more detail.
            EXPECT_TRUE(std::string(e.what()).starts_with(c.message)) << e.what();
        }
    }
    EXPECT_EQ(Application().Components().size(), before);
    // This name was never registered, which is a different error from a registered resource with a
    // bad content.
    try {
        Application().CreateForm<TF_Errado>(nullptr, QStringLiteral("TF_NaoExiste"));
        ADD_FAILURE() << "a window without resource was accepted";
    } catch (const EResourceError& e) {
        EXPECT_STREQ(e.what(), "TF_NaoExiste: the window has no resource TF_NaoExiste");
    }
}

} // namespace

namespace {

TEST_F(ResourceTest, AFlatButtonLooksDisabledWhenDisabledAndHasNoHotFrameWhenShownAgain)
{
    auto* form = Application().CreateForm<TF_Botao>(nullptr);
    ShowActive(form);
    TSpeedButton* b = form->B_Plano;
    // The button at rest, without mouse or focus changes yet; the later pictures are compared with
    // this one pixel by pixel.
    const QImage calmo = b->grab().toImage();

    // Disabled: the caption in the palette's disabled text, not navy.
    EXPECT_EQ(b->palette().color(QPalette::Active, QPalette::ButtonText), QColor(Qt::darkBlue));
    EXPECT_NE(b->palette().color(QPalette::Disabled, QPalette::ButtonText), QColor(Qt::darkBlue));
    b->setEnabled(false);
    EXPECT_NE(b->grab().toImage(), calmo) << "a disabled button is drawn apart";
    b->setEnabled(true);
    // Enabling it again must bring back exactly the first picture, with nothing left of the
    // disabled look.
    EXPECT_EQ(b->grab().toImage(), calmo);

    // The mouse over it: its hot frame. The window closes under the mouse
    // and opens again with the mouse elsewhere: no frame.
    QTest::mouseMove(b, b->rect().center());
    // The mouse move reaches the button through the event loop, so the test waits up to two
    // seconds for it before looking for the frame.
    ASSERT_TRUE(QTest::qWaitFor([b] { return b->underMouse(); }, 2000));
    EXPECT_NE(b->grab().toImage(), calmo) << "the hot frame";
    form->hide();
    // The cursor moves while the window is hidden, so the button may not see it leave. The point
    // 150, 90 is inside the 200 by 100 window but off B_Plano, which covers 10 to 74 across and 10
    // to 35 down.
    QCursor::setPos(form->mapToGlobal(QPoint(150, 90)));
    ShowActive(form);
    EXPECT_FALSE(b->underMouse());
    EXPECT_EQ(b->grab().toImage(), calmo);
    form->Free();
}

// The hint of a control that does not show it never pops up; the others'
// do.
TEST_F(ResourceTest, AHintPopsUpUnlessTheControlDoesNotShowIt)
{
    auto* form = Application().CreateForm<TF_Botao>(nullptr);
    ShowActive(form);
    // The one that does not show it first: a hint shown stays a moment.
    for (const auto& [name, shown] : {std::pair{"B_SemDica", false}, std::pair{"B_ComDica", true}}) {
        auto* b = qobject_cast<QWidget*>(form->FindComponent(QString::fromLatin1(name)));
        ASSERT_NE(b, nullptr) << name;
        const QPoint at = b->rect().center();
        // The help event is sent straight to the button, so the test need not wait for the delay
        // before a hint appears. It takes the local point first, then the same point on the
        // screen.
        QHelpEvent e(QEvent::ToolTip, at, b->mapToGlobal(at));
        QApplication::sendEvent(b, &e);
        // Both conditions count: a hint window with another text would not prove that this
        // button's hint came up.
        EXPECT_EQ(QToolTip::isVisible() && QToolTip::text() == QStringLiteral("Dica"), shown) << name;
    }
    QToolTip::hideText();
    form->Free();
}

} // namespace
