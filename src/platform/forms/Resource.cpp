/*
 * Turns a window's JSON resource and those of its ancestors into one merged tree and hands it to
 * BuildForm. ReadResource follows "inherits" upward from the window, then merges from the furthest
 * ancestor down, so that a descendant's values are written last and win. Texts come from a
 * process-wide table of registered resources first, else from the file at the path. Errors leave
 * by the exception that FailResource throws.
 */
#include "platform/forms/Resource.h"

#include "platform/forms/FormBuilder.h"
#include "platform/forms/ResourceTree.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

namespace orvex::forms {

namespace {

QHash<QString, QByteArray>& RegisteredResources()
{
    static QHash<QString, QByteArray> texts;
    return texts;
}

QString JsonPath(const QString& name) { return QStringLiteral(":/forms/%1.json").arg(name); }

// requiredBy is the resource whose "inherits" led to this one, empty for the window's own; it only
// chooses the wording when the text is missing.
QJsonObject ReadJson(const QString& window, const QString& name, const QString& requiredBy)
{
    const QByteArray text = FormResourceText(JsonPath(name));
    // A null array means there is no such resource; an empty text counts as found and fails below
    // as not being a JSON object.
    if (text.isNull()) {
        if (requiredBy.isEmpty())
            FailResource(QStringLiteral("%1: the window has no resource %2").arg(window, name));
        FailResource(QStringLiteral("%1: the resource %2 names an unknown ancestor %3").arg(window, requiredBy, name));
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (!doc.isObject())
        FailResource(QStringLiteral("%1: resource %2 is not a JSON object (%3 at offset %4)")
                         .arg(window, name, error.errorString())
                         .arg(error.offset));
    return doc.object();
}

// Searches depth first through all levels. The pointer leads into a vector, so it holds only until
// that vector or one above it grows.
TResourceNode* FindNode(std::vector<TResourceNode>& nodes, const QString& name)
{
    for (TResourceNode& n : nodes) {
        if (n.name == name)
            return &n;
        if (TResourceNode* found = FindNode(n.children, name))
            return found;
    }
    return nullptr;
}

// Merges one resource's component entries into the tree: into parent's
// children (or the top level), changing the components that exist.
void MergeComponents(TResourceTree& into, std::vector<TResourceNode>& siblings, const QJsonArray& entries,
                     const QString& where)
{
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        const QString name = entry.value(QLatin1String("name")).toString();
        const QString kind = entry.value(QLatin1String("kind")).toString();
        if (!value.isObject() || name.isEmpty())
            FailResource(QStringLiteral("%1: a component without a name").arg(where));
        // The search covers the whole tree, not just these siblings: a name is unique in the
        // window, and an entry without a kind changes its component where it already sits.
        TResourceNode* node = FindNode(into.components, name);
        if (node && !kind.isEmpty())
            FailResource(QStringLiteral("%1: component %2 is declared twice").arg(where, name));
        if (!node) {
            if (kind.isEmpty())
                FailResource(
                    QStringLiteral("%1: component %2 has no kind and no ancestor declares it").arg(where, name));
            const int index = entry.value(QLatin1String("index")).toInt(-1);
            // The index counts the siblings present now: with three of them, 1 inserts in second
            // place, while 3, a negative number or no index appends.
            auto at = index >= 0 && size_t(index) < siblings.size() ? siblings.begin() + index : siblings.end();
            // The insertion can move the siblings in memory, so node is taken from the iterator it
            // returns.
            node = &*siblings.insert(at, TResourceNode{kind, name, {}, {}});
        }
        // Each property is replaced as a whole: a "font" with only "bold" drops the ancestor's
        // font name and size.
        for (auto it = entry.begin(); it != entry.end(); ++it) {
            const QString key = it.key();
            if (key != QLatin1String("kind") && key != QLatin1String("name") && key != QLatin1String("children")
                && key != QLatin1String("index"))
                node->props.insert(key, it.value());
        }
        MergeComponents(into, node->children, entry.value(QLatin1String("children")).toArray(), where);
    }
}

TResourceTree ReadResource(const QString& name)
{
    // The chain from the most-derived resource up to the first ancestor.
    std::vector<QJsonObject> chain;
    QStringList names;
    QString next = name, requiredBy;
    while (!next.isEmpty()) {
        // Without this check a circle would never end: for A, B, A the second A is found in names.
        if (names.contains(next))
            FailResource(QStringLiteral("%1: resource %2 inherits from itself").arg(name, next));
        names.append(next);
        chain.push_back(ReadJson(name, next, requiredBy));
        requiredBy = next;
        next = chain.back().value(QLatin1String("inherits")).toString();
    }
    TResourceTree r;
    r.className = chain.front().value(QLatin1String("class")).toString(name);
    // Counts down without the unsigned index passing below zero: a chain of three gives 2, 1, 0,
    // where 0 is the window's own resource.
    for (size_t i = chain.size(); i-- > 0;) {
        const QJsonObject form = chain[i].value(QLatin1String("form")).toObject();
        for (auto f = form.begin(); f != form.end(); ++f)
            r.form.insert(f.key(), f.value());
        const QString where = i == 0 ? r.className : QStringLiteral("%1 (resource %2)").arg(r.className, names[int(i)]);
        MergeComponents(r, r.components, chain[i].value(QLatin1String("components")).toArray(), where);
    }
    return r;
}

} // namespace

QByteArray FormResourceText(const QString& Path)
{
    if (const auto it = RegisteredResources().constFind(Path); it != RegisteredResources().constEnd())
        return *it;
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray text = file.readAll();
    // Null is the sign for a missing resource, so a null result of reading an empty file becomes
    // an empty array that is not null.
    return text.isNull() ? QByteArray("") : text; // an empty file is there
}

void RegisterFormResourceText(const QString& Path, const QByteArray& Text) { RegisteredResources().insert(Path, Text); }

void RegisterFormResource(const QString& Name, const QByteArray& Json)
{
    RegisterFormResourceText(JsonPath(Name), Json);
}

void LoadFormResource(TForm& Form, const TFormDeclaration& Declaration)
{
    BuildForm(Form, Declaration, ReadResource(Declaration.ResourceName()));
}

} // namespace orvex::forms
