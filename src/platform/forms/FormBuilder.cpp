/*
 * Builds a live window from its resource tree in two passes. The first applies the form's own
 * settings and creates the components depth first, queuing one Pending entry per component. The
 * second goes through that queue for settings that name other components and for events, which can
 * refer to things created later. Each reader travels with its entry because it remembers which
 * keys were read, and Refuse ends its use by rejecting the leftovers. Focus order, typed members
 * and the aligned layout follow, since they need the finished tree.
 */
#include "platform/forms/FormBuilder.h"

#include "platform/forms/AlignLayout.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/forms/PopupMenu.h"

#include <QColor>
#include <QEvent>
#include <QIcon>
#include <QPointer>

#include <algorithm>
#include <memory>

namespace orvex::forms {

namespace {

// A missing font gives a default QFont with an empty resolve mask and leaves color as the caller
// had it. Otherwise just the attributes present in the object are set, so the mask marks those and
// the rest can still be inherited.
QFont ReadFont(TProps& p, QColor& color)
{
    const QJsonValue v = p.Take("font");
    QFont font;
    if (v.isUndefined())
        return font;
    // The reader is made before the type check so that the failure names the font. For a value
    // that is no object, toObject gives an empty one.
    TProps f = p.Nested(v.toObject(), p.Where() + QStringLiteral(" font"));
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
    // The outer reader counts the whole font as read once it is taken, so an unknown key inside it
    // has to be refused here.
    f.Refuse();
    return font;
}

// An invalid colour means none was given and leaves that part of the palette as it was.
void SetColors(QWidget* w, const QColor& background, const QColor& text)
{
    QPalette pal = w->palette();
    if (background.isValid()) {
        pal.setColor(QPalette::Window, background);
        pal.setColor(QPalette::Button, background);
        // Qt does not paint a child widget's own Window colour unless auto fill is on, so the
        // background would not show without this.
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
        // Returning true ends the event before the widget sees it. The hint text stays set on the
        // widget.
        bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::ToolTip; }
    };
    w->installEventFilter(new Suppressor(w));
}

// Font, colours, hint: what every widget and the window take.
void ApplyLook(QWidget* w, TProps& p)
{
    QColor fontColor;
    const QFont font = ReadFont(p, fontColor);
    // An empty mask means the resource set no font attribute, and the widget keeps the font it
    // has.
    if (font.resolveMask())
        w->setFont(font);
    // When both are given, fontColor wins over the colour inside font.
    if (p.Has("fontColor"))
        fontColor = p.Color("fontColor");
    SetColors(w, p.Color("color"), fontColor);
}

// The state of one build. The form and the declaration are held by reference and must outlive it,
// while the resource is owned. Build is for a single run, as m_pending is not cleared.
class Builder {
public:
    Builder(TForm& form, const TFormDeclaration& declaration, TResourceTree resource)
        : m_form(form)
        , m_declaration(declaration)
        , m_resource(std::move(resource))
    {
    }

    void Build()
    {
        // This reader lives through the whole build: ApplyForm leaves popupMenu and the events
        // unread, and they are taken up below once the components exist.
        TProps formProps(m_resource.form, m_resource.className);
        ApplyForm(formProps);
        for (TResourceNode& n : m_resource.components)
            Create(n, &m_form, nullptr);
        // Settings that name other components, now that all exist.
        if (formProps.Has("popupMenu"))
            SetPopupMenu(&m_form, Menu(formProps, formProps.String("popupMenu")));
        // Binding has to come before Refuse. It reads the leftover keys that start with "On", so
        // what Refuse then finds is neither a setting nor an event.
        BindEvents(formProps, &m_form, [&](const QString& event) { return FormEvent(event); });
        formProps.Refuse();
        for (Pending& pending : m_pending) {
            TProps& p = *pending.props;
            // For an object that is no widget the key is not read here, so Refuse below rejects it
            // unless the kind's own Apply has taken it.
            if (p.Has("popupMenu") && pending.object->isWidgetType())
                SetPopupMenu(static_cast<QWidget*>(pending.object.data()), Menu(p, p.String("popupMenu")));
            if (p.Has("focusControl")) {
                auto* label = qobject_cast<QLabel*>(pending.object.data());
                // A label may stand before its target in the resource, which is why the buddy is
                // looked up in this second pass.
                auto* buddy = qobject_cast<QWidget*>(m_form.FindComponent(p.String("focusControl")));
                if (!label || !buddy)
                    p.Fail(QStringLiteral("focusControl names no control of the window"));
                label->setBuddy(buddy);
            }
            BindEvents(p, pending.object, [&](const QString& event) { return ComponentEvent(pending, event); });
            p.Refuse();
        }
        SetTabOrder();
        FillMembers();
        // Lay the design out once: anchors keep the distances of this size.
        TAlignLayout::LayOutTree(&m_form);
    }

private:
    // What a component still needs after its creation. The reader comes along with its record of
    // the keys that Create and the kind have read.
    struct Pending {
        QPointer<QObject> object;
        const TComponentKind* kind;
        std::unique_ptr<TProps> props;
        // -1 when the resource gives no order or the object is no widget; Collect sorts negative
        // values last.
        int tabOrder;
        int order;
    };

    QString Where(const QString& component) const
    {
        return QStringLiteral("%1: component %2").arg(m_resource.className, component);
    }

    // Applies the settings that need no component. The flags are collected first and set in one
    // call, and the fixed size comes after them.
    void ApplyForm(TProps& p)
    {
        if (p.Has("caption"))
            m_form.SetCaption(p.String("caption"));
        if (p.Has("icon")) {
            const QString path = p.String("icon");
            const QIcon icon(path);
            // QIcon reports no error for a file it cannot load, so an empty list of sizes serves
            // as the sign of failure.
            if (icon.availableSizes().isEmpty())
                p.Fail(QStringLiteral("icon %1 cannot be read").arg(path));
            m_form.setWindowIcon(icon);
        }
        // A missing width or height keeps the form's current one.
        const int w = p.Int("clientWidth", m_form.width()), h = p.Int("clientHeight", m_form.height());
        m_form.resize(w, h);
        // The tests below use the position in this list: 0 sizeable, 1 single, 2 dialog, 3 none.
        // Reordering the names would change what they test.
        const int border = p.Choice(
            "border",
            {QStringLiteral("sizeable"), QStringLiteral("single"), QStringLiteral("dialog"), QStringLiteral("none")});
        // CustomizeWindowHint switches off Qt's default title bar buttons, so that the borderIcons
        // loop decides which ones appear.
        Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (border == 3)
            flags = Qt::Window | Qt::FramelessWindowHint;
        if (border == 2)
            flags |= Qt::Dialog;
        // A missing list means all three icons, while an empty list means none.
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
        // Qt hides a window whose flags change, so this has to happen before the form is shown.
        m_form.setWindowFlags(flags);
        if (border == 1 || border == 2)
            m_form.setFixedSize(w, h);
        // The index is cast straight to TPosition, so the names must stand in the order of that
        // enum.
        m_form.Position = TPosition(p.Choice(
            "position", {QStringLiteral("designed"), QStringLiteral("screenCenter"), QStringLiteral("ownerCenter")}));
        // The maximized bit is added to the current state, so other state bits survive.
        if (p.Choice("windowState", {QStringLiteral("normal"), QStringLiteral("maximized")}) == 1)
            m_form.setWindowState(m_form.windowState() | Qt::WindowMaximized);
        m_form.KeyPreview = p.Bool("keyPreview", m_form.KeyPreview);
        ApplyLook(&m_form, p);
    }

    // Creates one component, configures and places it, then does the same for its children, which
    // therefore find their parent ready. parentKind is null for components that sit directly on
    // the form.
    void Create(TResourceNode& node, QObject* parent, const TComponentKind* parentKind)
    {
        const TComponentKind* kind = m_declaration.FindKind(node.kind);
        // A kind that is declared without a Create function counts as unknown too.
        if (!kind || !kind->Create)
            FailResource(QStringLiteral("%1: unknown component kind %2").arg(Where(node.name), node.kind));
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
        // Placement comes after the kind's Apply, so the width and height read here include any
        // change it made.
        if (c->isWidgetType()) {
            auto* w = static_cast<QWidget*>(c);
            tabOrder = p.Int("tabOrder", -1);
            // The index is cast to TAlign, so the order of the names has to match that enum.
            const auto align =
                TAlign(p.Choice("align",
                                {QStringLiteral("none"), QStringLiteral("top"), QStringLiteral("bottom"),
                                 QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("client")}));
            const int anchors = Anchors(p);
            // A parent kind with Adopt places the child itself, and this takes precedence over
            // align and anchors.
            if (parentKind && parentKind->Adopt) {
                // A row that places its controls itself keeps their designed size.
                if (node.props.contains(QLatin1String("width")))
                    w->setFixedWidth(w->width());
                if (node.props.contains(QLatin1String("height")))
                    w->setFixedHeight(w->height());
                parentKind->Adopt(parent, c, -1);
            } else if (align != TAlign::None || anchors != (akLeft | akTop)) {
                // A control goes into a layout when it has an alignment or anchors other than left
                // and top; otherwise it simply keeps its geometry. A parent that is no widget, or
                // for which Of gives no layout, makes the setting an error.
                if (TAlignLayout* layout =
                        parent->isWidgetType() ? TAlignLayout::Of(static_cast<QWidget*>(parent)) : nullptr)
                    layout->Add(w, align, anchors);
                else
                    p.Fail(QStringLiteral("its parent places it itself: align and anchors do not apply"));
            }
            // An explicit hide keeps the control hidden when the form is shown. Visible ones need
            // no call, because Qt shows them along with their parent.
            if (!p.Bool("visible", true))
                w->hide();
        } else if (parentKind && parentKind->Adopt) {
            parentKind->Adopt(parent, c, -1);
        }
        // Entries are queued in creation order, so siblings stand as they do in the resource.
        // Collect falls back on that order where no tab order is given.
        m_pending.push_back({c, kind, std::move(props), tabOrder, int(m_pending.size())});
        for (TResourceNode& child : node.children)
            Create(child, c, kind);
    }

    // A name's position is its bit: left 1, top 2, right 4, bottom 8, so "left" with "right" gives
    // 1 | 4 = 5. The ak constants must use the same bits. A missing key means left and top, an
    // empty list means no anchor, and a repeated name changes nothing.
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
        // One of the four keys is enough; those missing keep the widget's current value. With left
        // = 10 alone, just the x position changes.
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
        // The control can still take focus by a click, but without TabFocus Collect leaves it out
        // of the focus chain. A tabStop of true keeps the policy the widget already has.
        if (p.Has("tabStop") && !p.Bool("tabStop"))
            w->setFocusPolicy(Qt::ClickFocus);
        ApplyLook(w, p);
    }

    // A missing component and one of another type fail alike. Fail does not return, so callers get
    // a non-null menu.
    TPopupMenu* Menu(TProps& p, const QString& name)
    {
        auto* menu = qobject_cast<TPopupMenu*>(m_form.FindComponent(name));
        if (!menu)
            p.Fail(QStringLiteral("popupMenu %1 is not a popup menu of the window").arg(name));
        return menu;
    }

    // Gives the form's event member wrapped for binding. An empty result means the form has no
    // such event, which BindEvents turns into an error.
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

    // The kind is asked first, so it can add events of its own or take over a common one. Menu
    // items then offer OnClick alone, and other components the events of TControl. An empty result
    // means there is no such event.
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

    // Handles the keys that nobody has read so far and that start with "On". A key that the kind's
    // Apply has already read is therefore not bound here.
    template <class SlotOf>
    void BindEvents(TProps& p, QObject* /*object*/, SlotOf slotOf)
    {
        // Unused returns a list of its own, so marking keys as read inside the loop does not
        // disturb the iteration.
        for (const QString& key : p.Unused()) {
            if (!key.startsWith(QLatin1String("On")))
                continue;
            const QString handler = p.String(key.toLatin1().constData());
            // The event is looked up before the handler is checked for emptiness, so an unknown
            // event name fails even with no handler.
            const std::any slot = slotOf(key);
            if (!slot.has_value())
                p.Fail(QStringLiteral("it has no event %1").arg(key));
            if (handler.isEmpty())
                continue;
            // Checked apart from Bind so that a missing handler and one of the wrong signature get
            // different messages.
            if (!m_declaration.HasHandler(handler))
                p.Fail(QStringLiteral("%1 names the handler %2, which the window does not have").arg(key, handler));
            if (!m_declaration.Bind(handler, slot))
                p.Fail(QStringLiteral("the handler %1 does not fit the event %2").arg(handler, key));
        }
    }

    // The focus order: each parent's children by tab order (the resource's
    // order where none is given), depth first.
    void SetTabOrder()
    {
        std::vector<QWidget*> chain;
        Collect(&m_form, chain);
        // Qt links two widgets per call, so the chain is built from neighbours: A, B, C takes the
        // calls (A, B) and (B, C). With fewer than two widgets the loop does nothing.
        for (size_t i = 1; i < chain.size(); ++i)
            QWidget::setTabOrder(chain[i - 1], chain[i]);
    }

    // Appends the focusable widgets below parent to chain, a widget before its own children. It
    // searches the whole queue at each level by the object's current parent.
    void Collect(QObject* parent, std::vector<QWidget*>& chain)
    {
        std::vector<Pending*> kids;
        for (Pending& p : m_pending)
            if (p.object && p.object->parent() == parent)
                kids.push_back(&p);
        std::stable_sort(kids.begin(), kids.end(), [](const Pending* a, const Pending* b) {
            // A missing order counts as 1 << 20 and so sorts behind ordinary values. Orders 2,
            // none, 0, none come out as 0, 2 and then the two without, which the stable sort keeps
            // in resource order.
            const int ta = a->tabOrder < 0 ? 1 << 20 : a->tabOrder, tb = b->tabOrder < 0 ? 1 << 20 : b->tabOrder;
            return ta < tb;
        });
        for (Pending* p : kids) {
            if (!p->object->isWidgetType())
                continue;
            auto* w = static_cast<QWidget*>(p->object.data());
            // A container without Tab focus is left out itself, but its children are still
            // collected.
            if (w->focusPolicy() & Qt::TabFocus)
                chain.push_back(w);
            Collect(w, chain);
        }
    }

    // Every declared member needs a component of its name, and a false from fill is reported as a
    // wrong type. Components without a member are allowed.
    void FillMembers()
    {
        for (const auto& [name, fill] : m_declaration.Members()) {
            QObject* c = m_form.FindComponent(name);
            if (!c)
                FailResource(
                    QStringLiteral("%1: component %2 is missing from the resource").arg(m_resource.className, name));
            if (!fill(c))
                FailResource(QStringLiteral("%1: component %2 is not of the type the window expects")
                                 .arg(m_resource.className, name));
        }
    }

    TForm& m_form;
    const TFormDeclaration& m_declaration;
    TResourceTree m_resource;
    // Growth can move the entries, so references and pointers to them are taken only after
    // creation has ended.
    std::vector<Pending> m_pending;
};

} // namespace

// The first error is raised at once and nothing is rolled back, so after an exception the form may
// be partly built.
void BuildForm(TForm& Form, const TFormDeclaration& Declaration, TResourceTree Resource)
{
    Builder(Form, Declaration, std::move(Resource)).Build();
}

} // namespace orvex::forms
