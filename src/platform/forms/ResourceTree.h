#pragma once
// A window's resource chain merged into one tree: what the builder makes
// the window from.

#include "platform/forms/Properties.h"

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

} // namespace orvex::forms
