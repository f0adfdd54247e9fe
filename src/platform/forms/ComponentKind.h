#pragma once
// Component kinds: how a resource's "kind" is made and set. The built-in
// ones (panel, label, edit, ...) are in BuiltInKinds.cpp; other folders
// add theirs with RegisterComponentKind (see Resource.h, KINDS).

#include "platform/forms/Properties.h"

#include <QString>

#include <any>
#include <functional>

class QObject;

namespace orvex::forms {

// A component kind: how a resource's "kind" is made and set.
struct TComponentKind {
    // Makes the component under Parent (a widget; a menu for menu items).
    std::function<QObject*(QObject* Parent)> Create;
    // Sets the kind's own properties (those common to every widget are set
    // by the loader). Optional.
    std::function<void(QObject* Component, TProps& Props)> Apply;
    // Places a child made inside this component at Index (-1: last), as a
    // toolbar takes a button or a menu an item. Optional: children are
    // placed by their geometry.
    std::function<void(QObject* Container, QObject* Child, int Index)> Adopt;
    // The event property Event of Component as EventSlot(property), or an
    // empty std::any when it has none. Optional: controls and menu items
    // have OnClick, OnEnter, OnExit, OnChange, OnKeyDown, OnKeyPress.
    std::function<std::any(QObject* Component, const QString& Event)> Event;
};

// An event property as a slot that the loader assigns a handler to.
template <class Function>
std::any EventSlot(Function& Event)
{
    return &Event;
}

// Adds (or replaces) a kind; returns true, so that a header can register
// with an inline variable.
bool RegisterComponentKind(const QString& Name, TComponentKind Kind);
const TComponentKind* FindComponentKind(const QString& Name);

} // namespace orvex::forms
