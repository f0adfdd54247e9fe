/*
 * Reads typed values from one JSON object and fails on what does not fit. The getters go through
 * Take, which records the key as read, and Refuse compares that record with the object's keys, so
 * it belongs after the last getter. Has leaves no record, and Only checks against a given list
 * instead. Errors end in Fail, which raises them in the reader's wording.
 */
#include "platform/forms/Properties.h"

#include <QColor>
#include <QJsonArray>

namespace orvex::forms {

const TProps::TWording& TProps::ResourceWording()
{
    // Static because readers keep a pointer to their wording.
    static const TWording wording{QStringLiteral("property %1"), QStringLiteral("unknown property %1"),
                                  [](const QString& where, const QString& message) {
                                      throw EResourceError((where + QStringLiteral(": ") + message).toStdString());
                                  }};
    return wording;
}

TProps::TProps(QJsonObject Values, QString Where, const TWording& Wording)
    : m_values(std::move(Values))
    , m_where(std::move(Where))
    , m_wording(&Wording)
{
}

void TProps::Fail(const QString& Message) const
{
    m_wording->Raise(m_where, Message);
    // Keeps the promise of noreturn should Raise come back. The getters rely on it and go on
    // without a return after a failure.
    throw std::logic_error("a resource reader's wording returned from raising");
}

void TProps::FailKey(const char* Key, const char* What) const
{
    Fail(m_wording->Key.arg(QLatin1String(Key)) + QLatin1Char(' ') + QLatin1String(What));
}

// A missing key is recorded too, which does no harm because Unused goes through the keys the
// object holds.
QJsonValue TProps::Take(const char* Key)
{
    const QString key = QLatin1String(Key);
    m_used.insert(key);
    return m_values.value(key);
}

QString TProps::String(const char* Key, const QString& Default)
{
    const QJsonValue v = Take(Key);
    // Undefined means the key is missing. A JSON null is a value of its own and fails the type
    // check below.
    if (v.isUndefined())
        return Default;
    if (!v.isString())
        FailKey(Key, "must be a text");
    return v.toString();
}

double TProps::Number(const char* Key, double Default)
{
    const QJsonValue v = Take(Key);
    if (v.isUndefined())
        return Default;
    if (!v.isDouble())
        FailKey(Key, "must be a number");
    return v.toDouble();
}

// A fraction is cut off toward zero: 12.7 gives 12.
int TProps::Int(const char* Key, int Default) { return int(Number(Key, Default)); }

bool TProps::Bool(const char* Key, bool Default)
{
    const QJsonValue v = Take(Key);
    if (v.isUndefined())
        return Default;
    if (!v.isBool())
        FailKey(Key, "must be true or false");
    return v.toBool();
}

// A missing key and an empty list give the same result; a caller that must tell them apart asks
// Has first, as the form's borderIcons does.
QStringList TProps::Strings(const char* Key)
{
    const QJsonValue v = Take(Key);
    QStringList list;
    if (v.isUndefined())
        return list;
    if (!v.isArray())
        FailKey(Key, "must be a list of texts");
    for (const QJsonValue& item : v.toArray()) {
        if (!item.isString())
            FailKey(Key, "must be a list of texts");
        list.append(item.toString());
    }
    return list;
}

QColor TProps::Color(const char* Key)
{
    const QString name = String(Key);
    // No colour gives an invalid QColor, which callers can test with isValid.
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
    // The default is for a missing key. An empty text that is present goes on to the lookup and
    // fails unless Names holds it.
    if (text.isEmpty() && !Has(Key))
        return Default;
    // The result is the position in Names: "right" in left, top, right, bottom gives 2. Case
    // matters.
    const int i = Names.indexOf(text);
    if (i < 0)
        Fail(QStringLiteral("%1 must be one of %2, not \"%3\"")
                 .arg(m_wording->Key.arg(QLatin1String(Key)), Names.join(QStringLiteral(", ")), text));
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

void TProps::Refuse() const
{
    const QStringList unused = Unused();
    if (!unused.isEmpty())
        Fail(m_wording->Unknown.arg(unused.first()));
}

// Looks at the keys alone and ignores which were read, so it can run before the getters.
void TProps::Only(std::initializer_list<const char*> Allowed) const
{
    for (auto it = m_values.begin(); it != m_values.end(); ++it) {
        bool known = false;
        for (const char* a : Allowed)
            known = known || it.key() == QLatin1String(a);
        if (!known)
            Fail(m_wording->Unknown.arg(it.key()));
    }
}

} // namespace orvex::forms
