#pragma once
// A window's resource chain merged into one tree: what the builder makes
// the window from.

#include "platform/forms/Properties.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <vector>

namespace orvex::forms {

// One component of the merged tree.
struct TResourceNode {
    QString kind;
    QString name;
    QJsonObject props; // without kind, name, children, index
    std::vector<TResourceNode> children;
};

struct TResourceTree {
    QString className;
    QJsonObject form;
    std::vector<TResourceNode> components;
};

[[noreturn]] inline void FailResource(const QString& message) { throw EResourceError(message.toStdString()); }

// The text of the window resource at Path (":/forms/..."): the text
// registered in its place (tests), else the compiled-in file; a null array
// when there is neither.
QByteArray FormResourceText(const QString& Path);
void RegisterFormResourceText(const QString& Path, const QByteArray& Text);

} // namespace orvex::forms
