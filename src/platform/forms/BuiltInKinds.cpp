// The component kinds every window may use, and the table of kinds.

#include "platform/forms/ComponentKind.h"
#include "platform/forms/Controls.h"
#include "platform/forms/PopupMenu.h"

#include <QHash>
#include <QIcon>

#include <algorithm>

namespace orvex::forms {

namespace {

// The table is built on the first call, so a registration made while another source file's static
// variables are being initialised finds it ready, whatever the order.
QHash<QString, TComponentKind>& Kinds()
{
    static QHash<QString, TComponentKind> kinds;
    return kinds;
}

// A parent that is null or no widget gives nullptr; the new component then has no parent, and
// whoever asked for it must own it.
QWidget* ParentWidget(QObject* parent)
{
    return parent && parent->isWidgetType() ? static_cast<QWidget*>(parent) : nullptr;
}

// Factory for a control that can be made without arguments. The Apply functions below cast the
// QObject back with static_cast, which is valid only because each kind pairs its Make<T> with an
// Apply for the same T or a base of it.
template <class T>
std::function<QObject*(QObject*)> Make()
{
    return [](QObject* parent) -> QObject* {
        auto* w = new T;
        w->setParent(ParentWidget(parent));
        return w;
    };
}

// The caption of any control that shows one.
void ApplyCaption(QObject* c, TProps& p)
{
    // Without the property, the text the control already has stays.
    if (!p.Has("caption"))
        return;
    const QString caption = p.String("caption");
    // A group box keeps its caption in "title". Setting "text" on it would raise no error: Qt
    // would just store a dynamic property that nothing draws.
    if (auto* g = dynamic_cast<TGroupBox*>(c))
        g->SetCaption(caption);
    else
        c->setProperty("text", caption);
}

// Choice gives the position of the value in the list, so the case numbers follow the list's order:
// "right" is 1, "center" is 2. Each result is also centred vertically, because setAlignment
// replaces both directions at once.
Qt::Alignment TextAlignment(TProps& p)
{
    switch (p.Choice("alignment", {QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("center")})) {
    case 1:
        return Qt::AlignRight | Qt::AlignVCenter;
    case 2:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

void ApplyPanel(QObject* c, TProps& p)
{
    auto* f = static_cast<QFrame*>(c);
    // A panel is raised unless told otherwise, as the suite draws them.
    switch (p.Choice("bevelOuter", {QStringLiteral("raised"), QStringLiteral("lowered"), QStringLiteral("none")})) {
    case 0:
        f->setFrameStyle(QFrame::Panel | QFrame::Raised);
        break;
    case 1:
        f->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        break;
    // "none", the third name in the list, removes the frame altogether.
    default:
        f->setFrameStyle(QFrame::NoFrame);
        break;
    }
    ApplyCaption(c, p);
}

// Fills the table. The four parts of an entry stand in the order of TComponentKind: Create, Apply,
// Adopt, Event. A part given as {} is an empty std::function, which throws when called, so users
// of a kind must test it first.
void RegisterBuiltInKinds()
{
    auto& k = Kinds();
    k.insert(QStringLiteral("panel"), {Make<TPanel>(), ApplyPanel, {}, {}});
    k.insert(QStringLiteral("label"),
             {Make<TLabel>(),
              [](QObject* c, TProps& p) {
                  auto* l = static_cast<TLabel*>(c);
                  ApplyCaption(c, p);
                  if (p.Has("alignment"))
                      l->setAlignment(TextAlignment(p));
                  // Set before the size is worked out below, which asks the label itself whether
                  // it wraps: a wrapping label has no single natural width to take.
                  l->setWordWrap(p.Bool("wordWrap"));
                  if (p.Has("focusControl"))
                      p.String("focusControl"); // resolved by the loader
                  // Without a size of its own a label takes its text's.
                  if (!p.Has("width") && !p.Has("height") && !p.Has("align") && !l->wordWrap())
                      l->resize(l->sizeHint());
              },
              {},
              {}});
    k.insert(QStringLiteral("edit"),
             {Make<TEdit>(),
              [](QObject* c, TProps& p) {
                  auto* e = static_cast<TEdit*>(c);
                  e->SetText(p.String("text"));
                  e->setReadOnly(p.Bool("readOnly"));
                  // A text longer than the limit is cut, so "abcdef" with a maxLength of 4 ends up
                  // as "abcd".
                  if (p.Has("maxLength"))
                      e->setMaxLength(p.Int("maxLength"));
                  if (p.Has("alignment"))
                      e->setAlignment(TextAlignment(p));
                  // Changes only what is drawn; Text() still returns the characters typed.
                  if (p.Bool("password"))
                      e->setEchoMode(QLineEdit::Password);
              },
              {},
              {}});
    k.insert(QStringLiteral("memo"),
             {Make<TMemo>(),
              [](QObject* c, TProps& p) {
                  auto* m = static_cast<TMemo*>(c);
                  // The line breaks go between the lines and not after the last: "a" and "b"
                  // become two lines with no empty third one.
                  m->SetText(p.Strings("lines").join(QLatin1Char('\n')));
                  m->setReadOnly(p.Bool("readOnly"));
                  m->setLineWrapMode(p.Bool("wordWrap", true) ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
                  // Position 1 is "none"; with "single" the frame that the Qt widget brings along
                  // is left alone.
                  if (p.Choice("borderStyle", {QStringLiteral("single"), QStringLiteral("none")}) == 1)
                      m->setFrameShape(QFrame::NoFrame);
              },
              {},
              {}});
    k.insert(QStringLiteral("button"),
             {Make<TButton>(),
              [](QObject* c, TProps& p) {
                  ApplyCaption(c, p);
                  static_cast<TButton*>(c)->setDefault(p.Bool("default"));
              },
              {},
              {}});
    k.insert(QStringLiteral("speedButton"),
             {Make<TSpeedButton>(),
              [](QObject* c, TProps& p) {
                  auto* b = static_cast<TSpeedButton*>(c);
                  ApplyCaption(c, p);
                  b->setAutoRaise(p.Bool("flat", true));
                  if (p.Choice("cursor", {QStringLiteral("default"), QStringLiteral("handPoint")}) == 1)
                      b->setCursor(Qt::PointingHandCursor);
                  if (p.Has("picture")) {
                      const QString path = p.String("picture");
                      // QIcon loads its file on demand, so constructing it tells nothing about a
                      // bad path. Asking for the available sizes does: an unreadable picture has
                      // none.
                      const QIcon picture(path);
                      if (picture.availableSizes().isEmpty())
                          p.Fail(QStringLiteral("picture %1 cannot be read").arg(path));
                      b->setIcon(picture);
                  }
                  // Any other value keeps the caption under the picture, as the button's
                  // constructor set it.
                  if (p.String("layout", QStringLiteral("glyphTop")) == QLatin1String("glyphLeft"))
                      b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
              },
              {},
              {}});
    k.insert(QStringLiteral("toolBar"),
             {Make<TToolBar>(),
              [](QObject* c, TProps& p) {
                  auto* t = static_cast<TToolBar*>(c);
                  // An empty list runs no pass and leaves the bar without its line.
                  for (const QString& edge : p.Strings("edgeBorders")) {
                      if (edge != QLatin1String("bottom"))
                          p.Fail(QStringLiteral("edgeBorders takes only \"bottom\""));
                      t->SetEdgeBottom(true);
                  }
                  p.Int("buttonWidth"); // sizes of its own buttons: ours carry their own
                  p.Int("buttonHeight");
                  p.Bool("flat");
              },
              [](QObject* container, QObject* child, int index) {
                  // A child that is not a widget cannot go into a layout and is passed over here.
                  // Index is handed on unchanged; Add() handles -1 and positions past the end.
                  if (child->isWidgetType())
                      static_cast<TToolBar*>(container)->Add(static_cast<QWidget*>(child), index);
              },
              {}});
    k.insert(QStringLiteral("divider"), {Make<TToolDivider>(), {}, {}, {}});
    k.insert(QStringLiteral("progressBar"),
             {Make<TProgressBar>(),
              [](QObject* c, TProps& p) {
                  auto* b = static_cast<TProgressBar*>(c);
                  // The range must come before the position, since QProgressBar ignores a value
                  // outside its current range: with a max of 500, a position of 300 set first
                  // would be lost against the default range of 0 to 100.
                  b->setRange(p.Int("min"), p.Int("max", 100));
                  b->setValue(p.Int("position"));
                  b->setTextVisible(p.Bool("showText", true));
              },
              {},
              {}});
    k.insert(QStringLiteral("checkBox"),
             {Make<TCheckBox>(),
              [](QObject* c, TProps& p) {
                  ApplyCaption(c, p);
                  // Checking the box changes its state and so runs Click(), just as a user's click
                  // does; a box left unchecked emits nothing.
                  static_cast<TCheckBox*>(c)->SetChecked(p.Bool("checked"));
              },
              {},
              {}});
    k.insert(QStringLiteral("radioButton"),
             {Make<TRadioButton>(),
              [](QObject* c, TProps& p) {
                  ApplyCaption(c, p);
                  // Checking one button makes Qt uncheck the other radio buttons under the same
                  // parent, so of several marked as checked the last one applied wins.
                  static_cast<TRadioButton*>(c)->SetChecked(p.Bool("checked"));
              },
              {},
              {}});
    k.insert(QStringLiteral("comboBox"),
             {Make<TComboBox>(),
              [](QObject* c, TProps& p) {
                  auto* b = static_cast<TComboBox*>(c);
                  if (p.Bool("editable")) {
                      b->setEditable(true);
                      // Without this, pressing Enter in the edit field would add the typed text to
                      // the list.
                      b->setInsertPolicy(QComboBox::NoInsert);
                  }
                  b->addItems(p.Strings("items"));
                  // The items must be in the list before one can be selected. With no itemIndex
                  // given, a list of three items starts at 0 and an empty one at -1, which means
                  // no selection.
                  b->SetItemIndex(p.Int("itemIndex", b->count() > 0 ? 0 : -1));
                  // Never narrower than its longest item in the font it shows.
                  if (p.Bool("fitItems")) {
                      b->setSizeAdjustPolicy(QComboBox::AdjustToContents);
                      // The list only grows: a width of 80 with a hint of 120 becomes 120, while a
                      // width of 200 stays.
                      const int w = std::max(b->width(), b->sizeHint().width());
                      b->resize(w, b->height());
                      // Equal limits mean the width was fixed earlier. resize() cannot go past
                      // those limits, so the fixed width itself has to be moved to w.
                      if (b->minimumWidth() == b->maximumWidth())
                          b->setFixedWidth(w);
                  }
              },
              {},
              {}});
    k.insert(QStringLiteral("groupBox"),
             {Make<TGroupBox>(), [](QObject* c, TProps& p) { ApplyCaption(c, p); }, {}, {}});
    k.insert(QStringLiteral("bevel"),
             {Make<TBevel>(),
              [](QObject* c, TProps& p) {
                  auto* b = static_cast<TBevel*>(c);
                  // The position in this list is cast straight to TShape, so the names must stay
                  // in the order of the enumerators: "bottomLine" is at 3, as is
                  // TShape::BottomLine. A new shape has to be added at the same place in both.
                  b->SetShape(TBevel::TShape(
                      p.Choice("shape",
                               {QStringLiteral("box"), QStringLiteral("frame"), QStringLiteral("topLine"),
                                QStringLiteral("bottomLine"), QStringLiteral("leftLine"), QStringLiteral("rightLine"),
                                QStringLiteral("spacer")})));
                  b->SetRaised(p.String("style", QStringLiteral("lowered")) == QLatin1String("raised"));
              },
              {},
              {}});
    k.insert(QStringLiteral("image"),
             {Make<TImage>(),
              [](QObject* c, TProps& p) {
                  auto* i = static_cast<TImage*>(c);
                  if (p.Has("picture")) {
                      const QString path = p.String("picture");
                      // Unlike QIcon, QPixmap reads the file at once, so a null pixmap already
                      // shows the failure.
                      const QPixmap picture(path);
                      if (picture.isNull())
                          p.Fail(QStringLiteral("picture %1 cannot be read").arg(path));
                      i->SetPicture(picture);
                  }
                  i->SetStretch(p.Bool("stretch"));
                  i->SetCenter(p.Bool("center"));
              },
              {},
              {}});
    k.insert(QStringLiteral("popupMenu"),
             {[](QObject* parent) -> QObject* { return new TPopupMenu(ParentWidget(parent)); },
              {},
              [](QObject* container, QObject* child, int index) {
                  auto* menu = static_cast<TPopupMenu*>(container);
                  // Gives nullptr for a child that is not a menu item, which is then not inserted.
                  auto* item = qobject_cast<TMenuItem*>(child);
                  const QList<QAction*> actions = menu->actions();
                  // insertAction places the item before the given action, or at the end when that
                  // is nullptr. In a menu of three items, index 1 lands between the first and the
                  // second, while -1 and 3 both append.
                  if (item)
                      menu->insertAction(index >= 0 && index < actions.size() ? actions.at(index) : nullptr, item);
              },
              {}});
    // The parent is passed on as it is, without ParentWidget: a menu item is an action, not a
    // widget, so its owner need not be a widget either.
    k.insert(QStringLiteral("menuItem"),
             {[](QObject* parent) -> QObject* { return new TMenuItem(QString(), parent); },
              [](QObject* c, TProps& p) {
                  auto* item = static_cast<TMenuItem*>(c);
                  item->SetCaption(p.String("caption"));
                  if (p.Has("shortCut")) {
                      const QString text = p.String("shortCut");
                      // The portable form reads the same text alike in every language and on every
                      // platform.
                      const QKeySequence key = QKeySequence::fromString(text, QKeySequence::PortableText);
                      // A sequence may hold several key strokes; "Ctrl+K, Ctrl+C" has a count of 2
                      // and is refused, "Ctrl+S" has 1.
                      if (key.isEmpty() || key.count() != 1)
                          p.Fail(QStringLiteral("%1 is not a shortcut").arg(text));
                      item->SetShortCut(key);
                  }
                  item->setVisible(p.Bool("visible", true));
                  item->setEnabled(p.Bool("enabled", true));
                  item->setToolTip(p.String("hint"));
              },
              {},
              {}});
}

} // namespace

// The constant result only gives an inline variable something to be initialised with; an entry of
// the same name is replaced without notice.
bool RegisterComponentKind(const QString& Name, TComponentKind Kind)
{
    Kinds().insert(Name, std::move(Kind));
    return true;
}

// The pointer leads into the hash table itself. A later registration may move or replace the
// entry, so use the result at once and don't store it.
const TComponentKind* FindComponentKind(const QString& Name)
{
    // The initialiser of a local static runs once, so the built-in kinds are entered at the first
    // lookup and not again.
    static const bool builtIn = (RegisterBuiltInKinds(), true);
    (void)builtIn;
    auto it = Kinds().constFind(Name);
    return it == Kinds().cend() ? nullptr : &it.value();
}

} // namespace orvex::forms
