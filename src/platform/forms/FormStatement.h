#pragma once
// A window's SQL statements, kept as resources beside its layout:
// src/resources/forms/<Class>/<Name>.sql, compiled in as
// ":/forms/<Class>/<Name>.sql" (every file under src/resources is).
//
// The comment lines ("--") a file starts with say what it is for and are
// not part of the statement. A line that holds nothing but "--@include <Piece>" stands for the lines
// of <Piece>.sql of the same folder, each indented as that line is: a piece
// that several statements share (an inline view, a condition) is written
// once. A piece may include other pieces.

#include <QString>
#include <QStringList>

namespace orvex::forms {

// The statement Name of window class Form, one list entry per line, its
// pieces included. A missing statement or piece, or a piece that includes
// itself, raises EResourceError naming the window and the statement.
QStringList FormStatement(const QString& Form, const QString& Name);

// Makes Sql the statement Name of window class Form, in place of the
// compiled-in file (tests).
void RegisterFormStatement(const QString& Form, const QString& Name, const QString& Sql);

} // namespace orvex::forms
