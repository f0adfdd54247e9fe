/*
 * Links dispatchers and translation components in both directions with plain pointers, neither
 * side owning the other. SetDispatcher makes and cuts the link, and each destructor clears the
 * other side's pointer, so either may go first. A language change runs from SetActiveLanguage
 * through each component's Apply to its stored entries.
 */
#include "platform/lang/LangDispatcher.h"

#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace orvex::lang {

namespace {
void CheckLanguage(int language)
{
    if (language < 1 || language > LanguageCount)
        throw std::out_of_range("language " + std::to_string(language) + " is not one of 1 to "
                                + std::to_string(LanguageCount));
}
} // namespace

QStringList TLangDispatcher::LangNames()
{
    return {QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")};
}

TLangDispatcher::~TLangDispatcher()
{
    // With the pointer cleared, a component destroyed later returns early from SetDispatcher and
    // does not call Unregister on a dead dispatcher.
    for (TLangComponent* component : m_components)
        component->m_dispatcher = nullptr;
}

void TLangDispatcher::SetActiveLanguage(int Language)
{
    CheckLanguage(Language);
    m_active = Language;
    // A component may leave (or join) while it applies its texts.
    const std::vector<TLangComponent*> components = m_components;
    // Walks the copy but looks each pointer up in the live list, so one that has left, perhaps
    // destroyed, is not called. One that joins meanwhile is missing from the copy, yet
    // SetDispatcher has already given it the new language, as m_active is set before the loop.
    for (TLangComponent* component : components)
        if (std::find(m_components.begin(), m_components.end(), component) != m_components.end())
            component->Apply(Language);
}

void TLangDispatcher::Register(TLangComponent* component)
{
    if (std::find(m_components.begin(), m_components.end(), component) == m_components.end())
        m_components.push_back(component);
}

void TLangDispatcher::Unregister(TLangComponent* component) { std::erase(m_components, component); }

TLangComponent::TLangComponent(TLangDispatcher* Dispatcher) { SetDispatcher(Dispatcher); }

TLangComponent::~TLangComponent() { SetDispatcher(nullptr); }

void TLangComponent::SetDispatcher(TLangDispatcher* Dispatcher)
{
    if (m_dispatcher == Dispatcher)
        return;
    if (m_dispatcher)
        m_dispatcher->Unregister(this);
    m_dispatcher = Dispatcher;
    // With no dispatcher the texts stay in the language applied last.
    if (m_dispatcher) {
        m_dispatcher->Register(this);
        Apply(m_dispatcher->ActiveLanguage());
    }
}

void TLangComponent::Add(QObject* Target, const char* Property, const TLangTexts& Texts)
{
    // The QPointer turns null when the target is deleted; its entry stays in the list and does
    // nothing. The property name is copied, so the caller's string may go away.
    QPointer<QObject> target(Target);
    const QByteArray property(Property);
    Add(
        [target, property](const QString& text) {
            if (target)
                target->setProperty(property.constData(), text);
        },
        Texts);
}

void TLangComponent::AddCaption(QObject* Target, const TLangTexts& Texts)
{
    // Decided once, when the entry is added; Target must not be null.
    const bool window = Target->isWidgetType() && static_cast<QWidget*>(Target)->isWindow();
    Add(Target, window ? "windowTitle" : "text", Texts);
}

void TLangComponent::AddHint(QObject* Target, const TLangTexts& Texts) { Add(Target, "toolTip", Texts); }

void TLangComponent::Add(std::function<void(const QString&)> Apply, const TLangTexts& Texts)
{
    // Has to run before the next line moves the function away. The parameter hides the member
    // function Apply here.
    Apply(Texts[m_language - 1]);
    m_entries.push_back({std::move(Apply), Texts});
}

void TLangComponent::Apply(int Language)
{
    CheckLanguage(Language);
    m_language = Language;
    // Entries run in the order they were added, so the later of two for one property wins.
    for (const Entry& entry : m_entries)
        entry.apply(entry.texts[Language - 1]);
}

} // namespace orvex::lang
