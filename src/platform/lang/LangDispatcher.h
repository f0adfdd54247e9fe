#pragma once
// The language dispatcher and the windows' translation components. The
// dispatcher holds the languages (1 Portuguese, 2 Spanish, 3 English) and
// the active one; every translation component registered with it follows
// it. A component holds, for each translated property of a window or
// control, its text in every language and applies them when the language
// changes.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

namespace orvex::lang {

inline constexpr int Portuguese = 1;
inline constexpr int Spanish = 2;
inline constexpr int English = 3;
inline constexpr int LanguageCount = 3;

class TLangComponent;

class TLangDispatcher {
public:
    TLangDispatcher() = default;
    ~TLangDispatcher();
    TLangDispatcher(const TLangDispatcher&) = delete;
    TLangDispatcher& operator=(const TLangDispatcher&) = delete;

    // "Portuguese", "Spanish", "English": language n is entry n - 1.
    static QStringList LangNames();

    int ActiveLanguage() const { return m_active; }
    // Switches every registered component to Language (1 to 3). Any other
    // number raises std::out_of_range and changes nothing.
    void SetActiveLanguage(int Language);
    QString Language() const { return LangNames().at(m_active - 1); }

    const std::vector<TLangComponent*>& Components() const { return m_components; }

private:
    friend class TLangComponent;
    void Register(TLangComponent* component);
    void Unregister(TLangComponent* component);

    int m_active = Portuguese;
    std::vector<TLangComponent*> m_components;
};

// Texts of one entry: Portuguese, Spanish, English.
using TLangTexts = std::array<QString, LanguageCount>;

class TLangComponent {
public:
    explicit TLangComponent(TLangDispatcher* Dispatcher = nullptr);
    ~TLangComponent();
    TLangComponent(const TLangComponent&) = delete;
    TLangComponent& operator=(const TLangComponent&) = delete;

    // Follows Dispatcher from now on (nullptr: none) and applies its language.
    void SetDispatcher(TLangDispatcher* Dispatcher);
    TLangDispatcher* Dispatcher() const { return m_dispatcher; }

    // A Qt property of an object ("windowTitle", "text", "toolTip", ...).
    // The current language's text is applied at once.
    void Add(QObject* Target, const char* Property, const TLangTexts& Texts);
    // The caption of a window ("windowTitle") or of a control ("text").
    void AddCaption(QObject* Target, const TLangTexts& Texts);
    // The hint of a control ("toolTip").
    void AddHint(QObject* Target, const TLangTexts& Texts);
    // Anything else: Apply receives the language's text.
    void Add(std::function<void(const QString&)> Apply, const TLangTexts& Texts);

    // The language applied last (1 to 3).
    int Language() const { return m_language; }
    // Applies Language's texts to every entry (1 to 3; std::out_of_range
    // otherwise).
    void Apply(int Language);

private:
    struct Entry {
        std::function<void(const QString&)> apply;
        TLangTexts texts;
    };
    friend class TLangDispatcher;
    int m_language = Portuguese;
    TLangDispatcher* m_dispatcher = nullptr;
    std::vector<Entry> m_entries;
};

} // namespace orvex::lang
