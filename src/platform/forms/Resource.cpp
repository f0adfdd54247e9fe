#include "platform/forms/Resource.h"

#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/forms/PopupMenu.h"

#include <QColor>
#include <QEvent>
#include <QFile>
#include <QHash>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLayout>
#include <QPointer>
#include <QWidgetItem>

#include <algorithm>
#include <memory>

namespace orvex::forms {

// ---------------------------------------------------------------- properties

TProps::TProps(QJsonObject Values, QString Where)
    : m_values(std::move(Values))
    , m_where(std::move(Where))
{
}

void TProps::Fail(const QString& Message) const
{
    throw EResourceError((m_where + QStringLiteral(": ") + Message).toStdString());
}

QJsonValue TProps::Take(const char* Key)
{
    const QString key = QLatin1String(Key);
    m_used.insert(key);
    return m_values.value(key);
}

QString TProps::String(const char* Key, const QString& Default)
{
    const QJsonValue v = Take(Key);
    if (v.isUndefined())
        return Default;
    if (!v.isString())
        Fail(QStringLiteral("property %1 must be a text").arg(QLatin1String(Key)));
    return v.toString();
}

double TProps::Number(const char* Key, double Default)
{
    const QJsonValue v = Take(Key);
    if (v.isUndefined())
        return Default;
    if (!v.isDouble())
        Fail(QStringLiteral("property %1 must be a number").arg(QLatin1String(Key)));
    return v.toDouble();
}

int TProps::Int(const char* Key, int Default) { return int(Number(Key, Default)); }

bool TProps::Bool(const char* Key, bool Default)
{
    const QJsonValue v = Take(Key);
    if (v.isUndefined())
        return Default;
    if (!v.isBool())
        Fail(QStringLiteral("property %1 must be true or false").arg(QLatin1String(Key)));
    return v.toBool();
}

QStringList TProps::Strings(const char* Key)
{
    const QJsonValue v = Take(Key);
    QStringList list;
    if (v.isUndefined())
        return list;
    if (!v.isArray())
        Fail(QStringLiteral("property %1 must be a list of texts").arg(QLatin1String(Key)));
    for (const QJsonValue& item : v.toArray()) {
        if (!item.isString())
            Fail(QStringLiteral("property %1 must be a list of texts").arg(QLatin1String(Key)));
        list.append(item.toString());
    }
    return list;
}

QColor TProps::Color(const char* Key)
{
    const QString name = String(Key);
    if (name.isEmpty())
        return {};
    const QColor color = QColor::fromString(name);
    if (!color.isValid())
        Fail(QStringLiteral("%1 is not a colour").arg(name));
    return color;
}

int TProps::Choice(const char* Key, const QStringList& Names, int Default)
{
    const QString text = String(Key);
    if (text.isEmpty() && !Has(Key))
        return Default;
    const int i = Names.indexOf(text);
    if (i < 0)
        Fail(QStringLiteral("property %1 must be one of %2, not \"%3\"")
                 .arg(QLatin1String(Key), Names.join(QStringLiteral(", ")), text));
    return i;
}

QStringList TProps::Unused() const
{
    QStringList unused;
    for (auto it = m_values.begin(); it != m_values.end(); ++it)
        if (!m_used.contains(it.key()))
            unused.append(it.key());
    return unused;
}

// ---------------------------------------------------------------- kinds

namespace {

QHash<QString, TComponentKind>& Kinds()
{
    static QHash<QString, TComponentKind> kinds;
    return kinds;
}

QWidget* ParentWidget(QObject* parent)
{
    return parent && parent->isWidgetType() ? static_cast<QWidget*>(parent) : nullptr;
}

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
    if (!p.Has("caption"))
        return;
    const QString caption = p.String("caption");
    if (auto* g = dynamic_cast<TGroupBox*>(c))
        g->SetCaption(caption);
    else
        c->setProperty("text", caption);
}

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
    default:
        f->setFrameStyle(QFrame::NoFrame);
        break;
    }
    ApplyCaption(c, p);
}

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
                  if (p.Has("maxLength"))
                      e->setMaxLength(p.Int("maxLength"));
                  if (p.Has("alignment"))
                      e->setAlignment(TextAlignment(p));
                  if (p.Bool("password"))
                      e->setEchoMode(QLineEdit::Password);
              },
              {},
              {}});
    k.insert(QStringLiteral("memo"),
             {Make<TMemo>(),
              [](QObject* c, TProps& p) {
                  auto* m = static_cast<TMemo*>(c);
                  m->SetText(p.Strings("lines").join(QLatin1Char('\n')));
                  m->setReadOnly(p.Bool("readOnly"));
                  m->setLineWrapMode(p.Bool("wordWrap", true) ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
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
                      const QIcon picture(path);
                      if (picture.availableSizes().isEmpty())
                          p.Fail(QStringLiteral("picture %1 cannot be read").arg(path));
                      b->setIcon(picture);
                  }
                  if (p.String("layout", QStringLiteral("glyphTop")) == QLatin1String("glyphLeft"))
                      b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
              },
              {},
              {}});
    k.insert(QStringLiteral("toolBar"),
             {Make<TToolBar>(),
              [](QObject* c, TProps& p) {
                  auto* t = static_cast<TToolBar*>(c);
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
                  if (child->isWidgetType())
                      static_cast<TToolBar*>(container)->Add(static_cast<QWidget*>(child), index);
              },
              {}});
    k.insert(QStringLiteral("divider"), {Make<TToolDivider>(), {}, {}, {}});
    k.insert(QStringLiteral("progressBar"),
             {Make<TProgressBar>(),
              [](QObject* c, TProps& p) {
                  auto* b = static_cast<TProgressBar*>(c);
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
                  static_cast<TCheckBox*>(c)->SetChecked(p.Bool("checked"));
              },
              {},
              {}});
    k.insert(QStringLiteral("radioButton"),
             {Make<TRadioButton>(),
              [](QObject* c, TProps& p) {
                  ApplyCaption(c, p);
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
                      b->setInsertPolicy(QComboBox::NoInsert);
                  }
                  b->addItems(p.Strings("items"));
                  b->SetItemIndex(p.Int("itemIndex", b->count() > 0 ? 0 : -1));
                  // Never narrower than its longest item in the font it shows.
                  if (p.Bool("fitItems")) {
                      b->setSizeAdjustPolicy(QComboBox::AdjustToContents);
                      const int w = std::max(b->width(), b->sizeHint().width());
                      b->resize(w, b->height());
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
                  auto* item = qobject_cast<TMenuItem*>(child);
                  const QList<QAction*> actions = menu->actions();
                  if (item)
                      menu->insertAction(index >= 0 && index < actions.size() ? actions.at(index) : nullptr, item);
              },
              {}});
    k.insert(QStringLiteral("menuItem"),
             {[](QObject* parent) -> QObject* { return new TMenuItem(QString(), parent); },
              [](QObject* c, TProps& p) {
                  auto* item = static_cast<TMenuItem*>(c);
                  item->SetCaption(p.String("caption"));
                  if (p.Has("shortCut")) {
                      const QString text = p.String("shortCut");
                      const QKeySequence key = QKeySequence::fromString(text, QKeySequence::PortableText);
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

bool RegisterComponentKind(const QString& Name, TComponentKind Kind)
{
    Kinds().insert(Name, std::move(Kind));
    return true;
}

const TComponentKind* FindComponentKind(const QString& Name)
{
    static const bool builtIn = (RegisterBuiltInKinds(), true);
    (void)builtIn;
    auto it = Kinds().constFind(Name);
    return it == Kinds().cend() ? nullptr : &it.value();
}

// ---------------------------------------------------------------- layout

namespace {

enum class TAlign { None, Top, Bottom, Left, Right, Client };
enum Anchor { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };

// Lays out a container's children as the suite's windows do: aligned ones
// take the container's edges in the order top, bottom, left, right, then the
// client one the rest; anchored ones keep their distance from the edges
// they are anchored to.
class TAlignLayout : public QLayout {
public:
    explicit TAlignLayout(QWidget* parent)
        : QLayout(parent)
    {
        setContentsMargins(0, 0, 0, 0);
        setSizeConstraint(QLayout::SetNoConstraint);
    }
    ~TAlignLayout() override
    {
        for (Item& i : m_items)
            delete i.item;
    }

    void Add(QWidget* w, TAlign align, int anchors)
    {
        addChildWidget(w);
        m_items.push_back({new QWidgetItem(w), align, anchors, {}});
        invalidate();
    }

    void addItem(QLayoutItem* item) override { m_items.push_back({item, TAlign::None, akLeft | akTop, {}}); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int i) const override { return i >= 0 && i < count() ? m_items[size_t(i)].item : nullptr; }
    QLayoutItem* takeAt(int i) override
    {
        if (i < 0 || i >= count())
            return nullptr;
        QLayoutItem* item = m_items[size_t(i)].item;
        m_items.erase(m_items.begin() + i);
        return item;
    }
    QSize sizeHint() const override { return {0, 0}; }
    QSize minimumSize() const override { return {0, 0}; }

    void setGeometry(const QRect& r) override
    {
        QLayout::setGeometry(r);
        if (!m_designed) {
            // Anchors keep the distances of the first (designed) size.
            m_design = r;
            for (Item& i : m_items)
                i.design = i.item->widget() ? i.item->widget()->geometry() : QRect();
            m_designed = true;
        }
        QRect rest = r;
        for (TAlign pass : {TAlign::Top, TAlign::Bottom, TAlign::Left, TAlign::Right, TAlign::Client}) {
            for (Item& i : m_items) {
                QWidget* w = i.item->widget();
                if (i.align != pass || !w || w->isHidden())
                    continue;
                switch (pass) {
                case TAlign::Top:
                    w->setGeometry(rest.left(), rest.top(), rest.width(), w->height());
                    rest.setTop(rest.top() + w->height());
                    break;
                case TAlign::Bottom:
                    w->setGeometry(rest.left(), rest.bottom() + 1 - w->height(), rest.width(), w->height());
                    rest.setBottom(rest.bottom() - w->height());
                    break;
                case TAlign::Left:
                    w->setGeometry(rest.left(), rest.top(), w->width(), rest.height());
                    rest.setLeft(rest.left() + w->width());
                    break;
                case TAlign::Right:
                    w->setGeometry(rest.right() + 1 - w->width(), rest.top(), w->width(), rest.height());
                    rest.setRight(rest.right() - w->width());
                    break;
                default:
                    w->setGeometry(rest);
                    break;
                }
            }
        }
        const int dx = r.width() - m_design.width(), dy = r.height() - m_design.height();
        for (Item& i : m_items) {
            QWidget* w = i.item->widget();
            if (i.align != TAlign::None || !w)
                continue;
            QRect g = i.design;
            if (i.anchors & akRight)
                (i.anchors & akLeft) ? g.setWidth(g.width() + dx) : g.translate(dx, 0);
            if (i.anchors & akBottom)
                (i.anchors & akTop) ? g.setHeight(g.height() + dy) : g.translate(0, dy);
            w->setGeometry(g);
        }
    }

private:
    struct Item {
        QLayoutItem* item;
        TAlign align;
        int anchors;
        QRect design;
    };
    std::vector<Item> m_items;
    QRect m_design;
    bool m_designed = false;
};

TAlignLayout* AlignLayoutOf(QWidget* container)
{
    if (auto* l = dynamic_cast<TAlignLayout*>(container->layout()))
        return l;
    if (container->layout())
        return nullptr; // a control with a layout of its own (a toolbar)
    return new TAlignLayout(container);
}

// ---------------------------------------------------------------- reading

QHash<QString, QByteArray>& RegisteredResources()
{
    static QHash<QString, QByteArray> texts;
    return texts;
}

// One component of the merged tree.
struct Node {
    QString kind;
    QString name;
    QJsonObject props; // without kind, name, children, index
    std::vector<Node> children;
};

struct Resource {
    QString className;
    QJsonObject form;
    std::vector<Node> components;
};

[[noreturn]] void Fail(const QString& message) { throw EResourceError(message.toStdString()); }

QJsonObject ReadJson(const QString& window, const QString& name, const QString& requiredBy)
{
    QByteArray text = RegisteredResources().value(name);
    if (text.isNull()) {
        QFile file(QStringLiteral(":/forms/%1.json").arg(name));
        if (!file.open(QIODevice::ReadOnly)) {
            if (requiredBy.isEmpty())
                Fail(QStringLiteral("%1: the window has no resource %2").arg(window, name));
            Fail(QStringLiteral("%1: the resource %2 names an unknown ancestor %3").arg(window, requiredBy, name));
        }
        text = file.readAll();
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (!doc.isObject())
        Fail(QStringLiteral("%1: resource %2 is not a JSON object (%3 at offset %4)")
                 .arg(window, name, error.errorString())
                 .arg(error.offset));
    return doc.object();
}

Node* FindNode(std::vector<Node>& nodes, const QString& name)
{
    for (Node& n : nodes) {
        if (n.name == name)
            return &n;
        if (Node* found = FindNode(n.children, name))
            return found;
    }
    return nullptr;
}

// Merges one resource's component entries into the tree: into parent's
// children (or the top level), changing the components that exist.
void MergeComponents(Resource& into, std::vector<Node>& siblings, const QJsonArray& entries, const QString& where)
{
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        const QString name = entry.value(QLatin1String("name")).toString();
        const QString kind = entry.value(QLatin1String("kind")).toString();
        if (!value.isObject() || name.isEmpty())
            Fail(QStringLiteral("%1: a component without a name").arg(where));
        Node* node = FindNode(into.components, name);
        if (node && !kind.isEmpty())
            Fail(QStringLiteral("%1: component %2 is declared twice").arg(where, name));
        if (!node) {
            if (kind.isEmpty())
                Fail(QStringLiteral("%1: component %2 has no kind and no ancestor declares it").arg(where, name));
            const int index = entry.value(QLatin1String("index")).toInt(-1);
            auto at = index >= 0 && size_t(index) < siblings.size() ? siblings.begin() + index : siblings.end();
            node = &*siblings.insert(at, Node{kind, name, {}, {}});
        }
        for (auto it = entry.begin(); it != entry.end(); ++it) {
            const QString key = it.key();
            if (key != QLatin1String("kind") && key != QLatin1String("name") && key != QLatin1String("children")
                && key != QLatin1String("index"))
                node->props.insert(key, it.value());
        }
        MergeComponents(into, node->children, entry.value(QLatin1String("children")).toArray(), where);
    }
}

Resource ReadResource(const QString& name)
{
    // The chain from the most-derived resource up to the first ancestor.
    std::vector<QJsonObject> chain;
    QStringList names;
    QString next = name, requiredBy;
    while (!next.isEmpty()) {
        if (names.contains(next))
            Fail(QStringLiteral("%1: resource %2 inherits from itself").arg(name, next));
        names.append(next);
        chain.push_back(ReadJson(name, next, requiredBy));
        requiredBy = next;
        next = chain.back().value(QLatin1String("inherits")).toString();
    }
    Resource r;
    r.className = chain.front().value(QLatin1String("class")).toString(name);
    for (size_t i = chain.size(); i-- > 0;) {
        const QJsonObject form = chain[i].value(QLatin1String("form")).toObject();
        for (auto f = form.begin(); f != form.end(); ++f)
            r.form.insert(f.key(), f.value());
        const QString where = i == 0 ? r.className : QStringLiteral("%1 (resource %2)").arg(r.className, names[int(i)]);
        MergeComponents(r, r.components, chain[i].value(QLatin1String("components")).toArray(), where);
    }
    return r;
}

// ---------------------------------------------------------------- building

QFont ReadFont(TProps& p, QColor& color)
{
    const QJsonValue v = p.Take("font");
    QFont font;
    if (v.isUndefined())
        return font;
    TProps f(v.toObject(), p.Where() + QStringLiteral(" font"));
    if (!v.isObject())
        f.Fail(QStringLiteral("must be an object"));
    if (f.Has("name"))
        font.setFamily(f.String("name"));
    if (f.Has("size"))
        font.setPointSize(f.Int("size"));
    if (f.Has("bold"))
        font.setBold(f.Bool("bold"));
    if (f.Has("italic"))
        font.setItalic(f.Bool("italic"));
    if (f.Has("underline"))
        font.setUnderline(f.Bool("underline"));
    color = f.Color("color");
    if (!f.Unused().isEmpty())
        f.Fail(QStringLiteral("unknown property %1").arg(f.Unused().first()));
    return font;
}

void SetColors(QWidget* w, const QColor& background, const QColor& text)
{
    QPalette pal = w->palette();
    if (background.isValid()) {
        pal.setColor(QPalette::Window, background);
        pal.setColor(QPalette::Button, background);
        w->setAutoFillBackground(true);
    }
    // A disabled control keeps the palette's disabled text.
    if (text.isValid())
        for (auto group : {QPalette::Active, QPalette::Inactive})
            for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
                pal.setColor(group, role, text);
    w->setPalette(pal);
}

// Keeps the hint of a control that does not show it from popping up; the
// filter goes with the control.
void SuppressHint(QWidget* w)
{
    class Suppressor : public QObject {
    public:
        using QObject::QObject;

    protected:
        bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::ToolTip; }
    };
    w->installEventFilter(new Suppressor(w));
}

// Font, colours, hint: what every widget and the window take.
void ApplyLook(QWidget* w, TProps& p)
{
    QColor fontColor;
    const QFont font = ReadFont(p, fontColor);
    if (font.resolveMask())
        w->setFont(font);
    if (p.Has("fontColor"))
        fontColor = p.Color("fontColor");
    SetColors(w, p.Color("color"), fontColor);
}

class Builder {
public:
    Builder(TForm& form, const TFormDeclaration& declaration, Resource resource)
        : m_form(form)
        , m_declaration(declaration)
        , m_resource(std::move(resource))
    {
    }

    void Build()
    {
        TProps formProps(m_resource.form, m_resource.className);
        ApplyForm(formProps);
        for (Node& n : m_resource.components)
            Create(n, &m_form, nullptr);
        // Settings that name other components, now that all exist.
        if (formProps.Has("popupMenu"))
            SetPopupMenu(&m_form, Menu(formProps, formProps.String("popupMenu")));
        BindEvents(formProps, &m_form, [&](const QString& event) { return FormEvent(event); });
        Refuse(formProps);
        for (Pending& pending : m_pending) {
            TProps& p = *pending.props;
            if (p.Has("popupMenu") && pending.object->isWidgetType())
                SetPopupMenu(static_cast<QWidget*>(pending.object.data()), Menu(p, p.String("popupMenu")));
            if (p.Has("focusControl")) {
                auto* label = qobject_cast<QLabel*>(pending.object.data());
                auto* buddy = qobject_cast<QWidget*>(m_form.FindComponent(p.String("focusControl")));
                if (!label || !buddy)
                    p.Fail(QStringLiteral("focusControl names no control of the window"));
                label->setBuddy(buddy);
            }
            BindEvents(p, pending.object, [&](const QString& event) { return ComponentEvent(pending, event); });
            Refuse(p);
        }
        SetTabOrder();
        FillMembers();
        // Lay the design out once: anchors keep the distances of this size.
        LayOut(&m_form);
    }

private:
    struct Pending {
        QPointer<QObject> object;
        const TComponentKind* kind;
        std::unique_ptr<TProps> props;
        int tabOrder;
        int order;
    };

    QString Where(const QString& component) const
    {
        return QStringLiteral("%1: component %2").arg(m_resource.className, component);
    }

    void ApplyForm(TProps& p)
    {
        if (p.Has("caption"))
            m_form.SetCaption(p.String("caption"));
        if (p.Has("icon")) {
            const QString path = p.String("icon");
            const QIcon icon(path);
            if (icon.availableSizes().isEmpty())
                p.Fail(QStringLiteral("icon %1 cannot be read").arg(path));
            m_form.setWindowIcon(icon);
        }
        const int w = p.Int("clientWidth", m_form.width()), h = p.Int("clientHeight", m_form.height());
        m_form.resize(w, h);
        const int border = p.Choice(
            "border",
            {QStringLiteral("sizeable"), QStringLiteral("single"), QStringLiteral("dialog"), QStringLiteral("none")});
        Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (border == 3)
            flags = Qt::Window | Qt::FramelessWindowHint;
        if (border == 2)
            flags |= Qt::Dialog;
        const QStringList icons = p.Has("borderIcons")
            ? p.Strings("borderIcons")
            : QStringList{QStringLiteral("systemMenu"), QStringLiteral("minimize"), QStringLiteral("maximize")};
        for (const QString& icon : icons) {
            if (icon == QLatin1String("systemMenu"))
                flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            else if (icon == QLatin1String("minimize"))
                flags |= Qt::WindowMinimizeButtonHint;
            else if (icon == QLatin1String("maximize"))
                flags |= Qt::WindowMaximizeButtonHint;
            else
                p.Fail(QStringLiteral("%1 is not a border icon").arg(icon));
        }
        m_form.setWindowFlags(flags);
        if (border == 1 || border == 2)
            m_form.setFixedSize(w, h);
        m_form.Position = TPosition(p.Choice(
            "position", {QStringLiteral("designed"), QStringLiteral("screenCenter"), QStringLiteral("ownerCenter")}));
        if (p.Choice("windowState", {QStringLiteral("normal"), QStringLiteral("maximized")}) == 1)
            m_form.setWindowState(m_form.windowState() | Qt::WindowMaximized);
        m_form.KeyPreview = p.Bool("keyPreview", m_form.KeyPreview);
        ApplyLook(&m_form, p);
    }

    void Create(Node& node, QObject* parent, const TComponentKind* parentKind)
    {
        const TComponentKind* kind = m_declaration.FindKind(node.kind);
        if (!kind || !kind->Create)
            Fail(QStringLiteral("%1: unknown component kind %2").arg(Where(node.name), node.kind));
        QObject* c = kind->Create(parent);
        c->setObjectName(node.name);
        auto props = std::make_unique<TProps>(node.props, Where(node.name));
        TProps& p = *props;
        int tabOrder = -1;
        if (c->isWidgetType())
            ApplyWidget(static_cast<QWidget*>(c), p);
        // The kind's own settings see the font and size already set.
        if (kind->Apply)
            kind->Apply(c, p);
        if (c->isWidgetType()) {
            auto* w = static_cast<QWidget*>(c);
            tabOrder = p.Int("tabOrder", -1);
            const auto align =
                TAlign(p.Choice("align",
                                {QStringLiteral("none"), QStringLiteral("top"), QStringLiteral("bottom"),
                                 QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("client")}));
            const int anchors = Anchors(p);
            if (parentKind && parentKind->Adopt) {
                // A row that places its controls itself keeps their designed size.
                if (node.props.contains(QLatin1String("width")))
                    w->setFixedWidth(w->width());
                if (node.props.contains(QLatin1String("height")))
                    w->setFixedHeight(w->height());
                parentKind->Adopt(parent, c, -1);
            } else if (align != TAlign::None || anchors != (akLeft | akTop)) {
                if (TAlignLayout* layout =
                        parent->isWidgetType() ? AlignLayoutOf(static_cast<QWidget*>(parent)) : nullptr)
                    layout->Add(w, align, anchors);
                else
                    p.Fail(QStringLiteral("its parent places it itself: align and anchors do not apply"));
            }
            if (!p.Bool("visible", true))
                w->hide();
        } else if (parentKind && parentKind->Adopt) {
            parentKind->Adopt(parent, c, -1);
        }
        m_pending.push_back({c, kind, std::move(props), tabOrder, int(m_pending.size())});
        for (Node& child : node.children)
            Create(child, c, kind);
    }

    static int Anchors(TProps& p)
    {
        if (!p.Has("anchors"))
            return akLeft | akTop;
        int anchors = 0;
        const QStringList names{QStringLiteral("left"), QStringLiteral("top"), QStringLiteral("right"),
                                QStringLiteral("bottom")};
        for (const QString& a : p.Strings("anchors")) {
            const int i = names.indexOf(a);
            if (i < 0)
                p.Fail(QStringLiteral("%1 is not an anchor").arg(a));
            anchors |= 1 << i;
        }
        return anchors;
    }

    static void ApplyWidget(QWidget* w, TProps& p)
    {
        if (p.Has("left") || p.Has("top") || p.Has("width") || p.Has("height")) {
            const QRect g(p.Int("left", w->x()), p.Int("top", w->y()), p.Int("width", w->width()),
                          p.Int("height", w->height()));
            w->setGeometry(g);
        }
        w->setEnabled(p.Bool("enabled", true));
        if (p.Has("hint"))
            w->setToolTip(p.String("hint"));
        if (!p.Bool("showHint", true))
            SuppressHint(w);
        if (p.Has("tabStop") && !p.Bool("tabStop"))
            w->setFocusPolicy(Qt::ClickFocus);
        ApplyLook(w, p);
    }

    TPopupMenu* Menu(TProps& p, const QString& name)
    {
        auto* menu = qobject_cast<TPopupMenu*>(m_form.FindComponent(name));
        if (!menu)
            p.Fail(QStringLiteral("popupMenu %1 is not a popup menu of the window").arg(name));
        return menu;
    }

    std::any FormEvent(const QString& event)
    {
        if (event == QLatin1String("OnKeyDown"))
            return EventSlot(m_form.OnKeyDown);
        if (event == QLatin1String("OnKeyPress"))
            return EventSlot(m_form.OnKeyPress);
        if (event == QLatin1String("OnCloseQuery"))
            return EventSlot(m_form.OnCloseQuery);
        if (event == QLatin1String("OnClose"))
            return EventSlot(m_form.OnClose);
        return {};
    }

    static std::any ComponentEvent(Pending& pending, const QString& event)
    {
        if (pending.kind->Event) {
            std::any slot = pending.kind->Event(pending.object, event);
            if (slot.has_value())
                return slot;
        }
        if (auto* item = qobject_cast<TMenuItem*>(pending.object.data()))
            return event == QLatin1String("OnClick") ? EventSlot(item->OnClick) : std::any();
        TControl* c = AsControl(pending.object);
        if (!c)
            return {};
        if (event == QLatin1String("OnClick"))
            return EventSlot(c->OnClick);
        if (event == QLatin1String("OnEnter"))
            return EventSlot(c->OnEnter);
        if (event == QLatin1String("OnExit"))
            return EventSlot(c->OnExit);
        if (event == QLatin1String("OnChange"))
            return EventSlot(c->OnChange);
        if (event == QLatin1String("OnKeyDown"))
            return EventSlot(c->OnKeyDown);
        if (event == QLatin1String("OnKeyPress"))
            return EventSlot(c->OnKeyPress);
        return {};
    }

    template <class SlotOf>
    void BindEvents(TProps& p, QObject* /*object*/, SlotOf slotOf)
    {
        for (const QString& key : p.Unused()) {
            if (!key.startsWith(QLatin1String("On")))
                continue;
            const QString handler = p.String(key.toLatin1().constData());
            const std::any slot = slotOf(key);
            if (!slot.has_value())
                p.Fail(QStringLiteral("it has no event %1").arg(key));
            if (handler.isEmpty())
                continue;
            if (!m_declaration.HasHandler(handler))
                p.Fail(QStringLiteral("%1 names the handler %2, which the window does not have").arg(key, handler));
            if (!m_declaration.Bind(handler, slot))
                p.Fail(QStringLiteral("the handler %1 does not fit the event %2").arg(handler, key));
        }
    }

    static void Refuse(const TProps& p)
    {
        const QStringList unused = p.Unused();
        if (!unused.isEmpty())
            p.Fail(QStringLiteral("unknown property %1").arg(unused.first()));
    }

    // The focus order: each parent's children by tab order (the resource's
    // order where none is given), depth first.
    void SetTabOrder()
    {
        std::vector<QWidget*> chain;
        Collect(&m_form, chain);
        for (size_t i = 1; i < chain.size(); ++i)
            QWidget::setTabOrder(chain[i - 1], chain[i]);
    }

    void Collect(QObject* parent, std::vector<QWidget*>& chain)
    {
        std::vector<Pending*> kids;
        for (Pending& p : m_pending)
            if (p.object && p.object->parent() == parent)
                kids.push_back(&p);
        std::stable_sort(kids.begin(), kids.end(), [](const Pending* a, const Pending* b) {
            const int ta = a->tabOrder < 0 ? 1 << 20 : a->tabOrder, tb = b->tabOrder < 0 ? 1 << 20 : b->tabOrder;
            return ta < tb;
        });
        for (Pending* p : kids) {
            if (!p->object->isWidgetType())
                continue;
            auto* w = static_cast<QWidget*>(p->object.data());
            if (w->focusPolicy() & Qt::TabFocus)
                chain.push_back(w);
            Collect(w, chain);
        }
    }

    void FillMembers()
    {
        for (const auto& [name, fill] : m_declaration.Members()) {
            QObject* c = m_form.FindComponent(name);
            if (!c)
                Fail(QStringLiteral("%1: component %2 is missing from the resource").arg(m_resource.className, name));
            if (!fill(c))
                Fail(QStringLiteral("%1: component %2 is not of the type the window expects")
                         .arg(m_resource.className, name));
        }
    }

    static void LayOut(QWidget* w)
    {
        if (auto* l = dynamic_cast<TAlignLayout*>(w->layout()))
            l->setGeometry(w->contentsRect());
        for (QObject* c : w->children())
            if (c->isWidgetType() && !static_cast<QWidget*>(c)->isWindow())
                LayOut(static_cast<QWidget*>(c));
    }

    TForm& m_form;
    const TFormDeclaration& m_declaration;
    Resource m_resource;
    std::vector<Pending> m_pending;
};

} // namespace

void RegisterFormResource(const QString& Name, const QByteArray& Json) { RegisteredResources().insert(Name, Json); }

void LoadFormResource(TForm& Form, const TFormDeclaration& Declaration)
{
    Builder(Form, Declaration, ReadResource(Declaration.ResourceName())).Build();
}

} // namespace orvex::forms
