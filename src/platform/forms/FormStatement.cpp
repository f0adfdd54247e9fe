/*
 * Loads a window's SQL statement from its text resource and puts the included pieces in place.
 * FormStatement starts the recursive Expand with an empty chain, and the chain serves both to
 * detect cycles and to word errors. RegisterFormStatement stores text under the path that Expand
 * reads, so it can replace a piece as well as a whole statement.
 */
#include "platform/forms/FormStatement.h"

#include "platform/forms/ResourceTree.h"

#include <QRegularExpression>

namespace orvex::forms {

namespace {

QString StatementPath(const QString& Form, const QString& Name)
{
    return QStringLiteral(":/forms/%1/%2.sql").arg(Form, Name);
}

// Adds Name's lines to Lines, each after Indent; Chain holds the
// statements that include it, outermost first.
void Expand(const QString& Form, const QString& Name, const QString& Indent, QStringList& Chain, QStringList& Lines)
{
    // Captures the indent and the piece name.
    static const QRegularExpression include(QStringLiteral(R"(^(\s*)--@include\s+(\S+)\s*$)"));
    // The chain holds just the statements still being expanded, so a piece may appear twice side
    // by side. A cycle is shown as "A -> B -> A".
    if (Chain.contains(Name))
        FailResource(QStringLiteral("%1: statement %2 includes itself (%3)")
                         .arg(Form, Name, (Chain + QStringList{Name}).join(QStringLiteral(" -> "))));
    const QByteArray file = FormResourceText(StatementPath(Form, Name));
    if (file.isNull()) {
        if (Chain.isEmpty())
            FailResource(QStringLiteral("%1: the window has no statement %2").arg(Form, Name));
        FailResource(QStringLiteral("%1: statement %2 includes an unknown piece %3").arg(Form, Chain.back(), Name));
    }
    QString text = QString::fromUtf8(file).remove(u'\r');
    // Without this, split would give an extra empty line for the final newline.
    if (text.endsWith(u'\n'))
        text.chop(1);
    Chain.append(Name);
    bool heading = true;
    for (const QString& line : text.split(u'\n')) {
        const QRegularExpressionMatch piece = include.match(line);
        // The heading ends at the first include or line without "--" and does not resume, so later
        // comments stay in the statement.
        heading = heading && !piece.hasMatch() && line.startsWith(QLatin1String("--"));
        if (heading)
            continue;
        // Indents add up: an include indented by 4 inside a piece indented by 2 gives 6.
        if (piece.hasMatch())
            Expand(Form, piece.captured(2), Indent + piece.captured(1), Chain, Lines);
        else
            Lines.append(line.isEmpty() ? line : Indent + line);
    }
    Chain.removeLast();
}

} // namespace

QStringList FormStatement(const QString& Form, const QString& Name)
{
    QStringList chain;
    QStringList lines;
    Expand(Form, Name, QString(), chain, lines);
    return lines;
}

void RegisterFormStatement(const QString& Form, const QString& Name, const QString& Sql)
{
    RegisterFormResourceText(StatementPath(Form, Name), Sql.toUtf8());
}

} // namespace orvex::forms
