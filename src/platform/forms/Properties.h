#pragma once
// A strict reader of one JSON object's properties, as window resources and
// report layouts give them: typed getters that refuse a value of another
// type, and a check that refuses a key the object should not hold (one
// nobody read, or one outside a list).
//
//   TProps p(object, QStringLiteral("TF_Exemplo: component E_Nome"));
//   const QString text = p.String("text");
//   const int width = p.Int("width", 100);
//   p.Refuse(); // "TF_Exemplo: component E_Nome: unknown property capton"
//
// The messages name the object (Where) and the key. How they name a key and
// what they raise is the reader's Wording: window resources say "property
// size must be a number" and raise EResourceError; another reader passes
// its own.

#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <stdexcept>

class QColor;

namespace orvex::forms {

// An error in a window resource.
class EResourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TProps {
public:
    // How a reader words its messages and raises them.
    struct TWording {
        QString Key; // names a key in "<key> must be a number": "property %1"
        QString Unknown; // "unknown property %1"
        // Raises "<where>: <message>"; it must not return.
        std::function<void(const QString& Where, const QString& Message)> Raise;
    };
    // Window resources' wording: "property size must be a number",
    // "unknown property capton", EResourceError.
    static const TWording& ResourceWording();

    // Wording must outlive the reader (and the readers made from it).
    TProps(QJsonObject Values, QString Where, const TWording& Wording = ResourceWording());
    // A reader of a nested object, worded as this one.
    TProps Nested(QJsonObject Values, QString Where) const
    {
        return TProps(std::move(Values), std::move(Where), *m_wording);
    }

    bool Has(const char* Key) const { return m_values.contains(QLatin1String(Key)); }
    // The value as it stands (undefined when missing), marked read.
    QJsonValue Take(const char* Key);
    QString String(const char* Key, const QString& Default = {});
    int Int(const char* Key, int Default = 0);
    double Number(const char* Key, double Default = 0);
    bool Bool(const char* Key, bool Default = false);
    QStringList Strings(const char* Key);
    QColor Color(const char* Key);
    // One of Names, as its index; an error for any other text.
    int Choice(const char* Key, const QStringList& Names, int Default = 0);

    // Raises "<where>: <message>".
    [[noreturn]] void Fail(const QString& Message) const;
    QString Where() const { return m_where; }
    QStringList Unused() const;
    // Refuses the first key not read so far.
    void Refuse() const;
    // Refuses the first key not in Allowed, read or not.
    void Only(std::initializer_list<const char*> Allowed) const;

private:
    [[noreturn]] void FailKey(const char* Key, const char* What) const;

    QJsonObject m_values;
    QString m_where;
    const TWording* m_wording;
    QSet<QString> m_used;
};

} // namespace orvex::forms
