#pragma once
// Window resources: a window's layout, its components and the names of the
// handlers bound to their events, read when the window is created.
//
// WHERE. One JSON file per window class, src/resources/forms/<Class>.json,
// compiled in as ":/forms/<Class>.json" (every file under src/resources is,
// no list to edit). RegisterFormResource() puts a text in its place (tests).
// The window's SQL statements sit in src/resources/forms/<Class>/ beside
// it (FormStatement.h).
//
// FORMAT.
//   {
//     "class": "TF_Single_Form5",          // the window class it describes
//     "inherits": "TF_Global_Form5",       // the ancestor's resource (optional)
//     "form": {                            // window settings, all optional
//       "caption": "Relatorio", "clientWidth": 481, "clientHeight": 199,
//       "icon": ":/pictures/janela.png",   // the window icon (a picture)
//       "border": "single",                // single | sizeable | dialog | none
//       "borderIcons": ["systemMenu", "minimize", "maximize"],
//       "position": "screenCenter",        // designed | screenCenter | ownerCenter
//       "windowState": "maximized",        // normal | maximized
//       "font": {"name": "MS Sans Serif", "size": 8, "bold": false, "color": "black"},
//       "color": "white", "keyPreview": true, "popupMenu": "PopupMenu3",
//       "OnKeyPress": "FormKeyPress"       // also OnKeyDown, OnCloseQuery, OnClose
//     },
//     "components": [                      // the component tree
//       {"kind": "panel", "name": "Panel_ToolBar", "align": "top", "height": 37,
//        "color": "white", "bevelOuter": "none", "children": [
//          {"kind": "speedButton", "name": "B_Sair", "left": 0, "top": 0,
//           "width": 65, "height": 26, "caption": "&Sair", "hint": "Fechar a tela",
//           "font": {"bold": true, "color": "navy"}, "OnClick": "B_SairClick"}]}]
//   }
// Every component has "kind" and "name"; the properties every visual
// component takes: left, top, width, height, align (top | bottom | left |
// right | client, laid out in that order as the window sizes), anchors
// (["left", "top", "right", "bottom"]: the edges kept at their distance from
// the parent's), visible, enabled, hint, showHint, font, color, fontColor,
// tabOrder (within its parent), tabStop, popupMenu, children. Keys that
// start with "On" name the handler bound to that event. A kind's own
// properties: see BuiltInKinds.cpp (caption, text,
// items, itemIndex, checked, lines, readOnly, maxLength, alignment, shape,
// borderStyle (memo: single | none), cursor (speedButton: default | handPoint),
// picture, stretch, shortCut, edgeBorders, bevelOuter, ...). An unknown
// kind, property, event or handler is an error.
//
// INHERITANCE. A descendant's resource names its ancestor in "inherits" and
// holds only what it adds or changes: its "form" keys replace the
// ancestor's; a component entry whose name the ancestor has (no "kind")
// changes that component's properties and may add "children"; an entry with
// a new name adds a component, at the end of its parent's children or at
// "index" among them (a toolbar shows its buttons in that order).
//
// THE CLASS. A window class overrides TForm::Declare: it calls its base
// class's Declare first, then names its resource, its handlers (name ->
// member) and the typed members filled from the resource:
//
//   class TF_Exemplo : public TF_Single_Form5 {
//   public:
//       using TF_Single_Form5::TF_Single_Form5;
//       TEdit* E_Nome = nullptr;
//   protected:
//       void Declare(TFormDeclaration& D) override
//       {
//           TF_Single_Form5::Declare(D);
//           D.Resource("TF_Exemplo");
//           D.Handler("E_NomeExit", &TF_Exemplo::E_NomeExit);
//           D.Handler("B_SairClick", &TF_Exemplo::B_SairClick); // replaces the template's
//           D.Member("E_Nome", E_Nome);
//       }
//       void E_NomeExit(QObject* Sender);
//       void B_SairClick(QObject* Sender) override;
//   };
//
// ORVEX_HANDLER and ORVEX_MEMBER write each name once, as the resource
// writes it: ORVEX_HANDLER(D, E_NomeExit) is D.Handler("E_NomeExit",
// &TF_Exemplo::E_NomeExit), ORVEX_MEMBER(D, E_Nome) is D.Member("E_Nome",
// E_Nome).
//
// A name binds to the most-derived class's handler: a later Handler() of
// the same name replaces an earlier one, and a virtual handler called
// through the table runs the descendant's override. The window must be
// made with Application().CreateForm<T>(owner): the resource is read
// after the constructors (so Declare sees the most-derived class), then
// FormCreate runs. Until then the typed members are null. An error in the
// resource raises EResourceError from CreateForm, naming the window, the
// component and what is wrong, and no window is left behind.
//
// KINDS. panel, label, edit, memo, button, speedButton, toolBar, divider,
// checkBox, radioButton, comboBox, groupBox, bevel, image, popupMenu,
// menuItem are built in. Other folders add theirs with
// RegisterComponentKind (the numeric edit "numEdit" in controls/NumEditKind.h,
// the report viewer "reportViewer" in report/ViewerKind.h, ...): a window
// that uses such a kind includes that header, whose inline registration
// runs when the window's code is loaded. A window made while the library
// itself loads (the load-time set-up runs before other files' inline
// registrations may have run) names the kinds it needs in its Declare
// instead: D.Kind("numEdit", orvex::controls::NumEditKind()).

#include "platform/forms/ComponentKind.h"
#include "platform/forms/Properties.h"

#include <QByteArray>
#include <QString>

#include <any>
#include <functional>
#include <map>
#include <type_traits>
#include <utility>
#include <vector>

class QObject;

namespace orvex::forms {

class TForm;

// Makes Json the resource of Name, in place of ":/forms/<Name>.json".
void RegisterFormResource(const QString& Name, const QByteArray& Json);

// What a window class declares about itself (see the top of this file).
class TFormDeclaration {
public:
    explicit TFormDeclaration(TForm& Form)
        : m_form(Form)
    {
    }

    // The window's resource; the most-derived class's call wins.
    void Resource(const QString& Name) { m_resource = Name; }
    const QString& ResourceName() const { return m_resource; }

    // A handler of the window: a member function of class C (the class
    // declaring it) or a function value. A later declaration of the same
    // name replaces an earlier one.
    template <class C, class R, class... A>
    void Handler(const QString& Name, R (C::*Member)(A...))
    {
        Handler(Name, static_cast<C*>(&m_form), Member);
    }
    // The same on another object of the window (a part it is made of),
    // which must live as long as the window.
    template <class S, class C, class R, class... A>
    void Handler(const QString& Name, S* Self, R (C::*Member)(A...))
    {
        C* self = Self;
        Handler(Name,
                std::function<R(A...)>([self, Member](A... a) -> R { return (self->*Member)(std::forward<A>(a)...); }));
    }
    template <class R, class... A>
    void Handler(const QString& Name, std::function<R(A...)> Function)
    {
        m_handlers[Name] = [Function](const std::any& Slot) {
            auto* const* event = std::any_cast<std::function<R(A...)>*>(&Slot);
            if (!event)
                return false;
            **event = Function;
            return true;
        };
    }
    bool HasHandler(const QString& Name) const { return m_handlers.count(Name) != 0; }
    // Assigns the handler Name to the event slot; false when its kind of
    // function does not fit the event.
    bool Bind(const QString& Name, const std::any& Slot) const { return m_handlers.at(Name)(Slot); }

    // A kind of component this window's resource uses; it is found before
    // the registered ones.
    void Kind(const QString& Name, TComponentKind Kind) { m_kinds[Name] = std::move(Kind); }
    const TComponentKind* FindKind(const QString& Name) const
    {
        auto it = m_kinds.find(Name);
        return it == m_kinds.end() ? FindComponentKind(Name) : &it->second;
    }

    // A typed member filled with the component Name once the resource is
    // read; a missing component or one of another type is an error.
    template <class T>
    void Member(const QString& Name, T*& Field)
    {
        m_members.emplace_back(Name, [&Field](QObject* component) {
            Field = dynamic_cast<T*>(component);
            return Field != nullptr;
        });
    }
    const std::vector<std::pair<QString, std::function<bool(QObject*)>>>& Members() const { return m_members; }

private:
    TForm& m_form;
    QString m_resource;
    std::map<QString, std::function<bool(const std::any&)>> m_handlers;
    std::map<QString, TComponentKind> m_kinds;
    std::vector<std::pair<QString, std::function<bool(QObject*)>>> m_members;
};

// Reads Form's resource chain and builds the window; the form factory calls
// it. Raises EResourceError.
void LoadFormResource(TForm& Form, const TFormDeclaration& Declaration);

} // namespace orvex::forms

// Within a window class's Declare (or that of a part declaring its own
// handlers): the handler or member Name of that class under its own name.
#define ORVEX_HANDLER(Declaration, Name)                                                                               \
    (Declaration).Handler(QStringLiteral(#Name), this, &std::remove_pointer_t<decltype(this)>::Name)
#define ORVEX_MEMBER(Declaration, Name) (Declaration).Member(QStringLiteral(#Name), Name)
