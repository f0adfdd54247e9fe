/*
 * Sets Qt's override cursor on construction and restores it on destruction, so nested guards
 * stack.
 */
#include "platform/forms/Cursor.h"

#include <QApplication>
#include <QCursor>

namespace orvex::forms {

TWaitCursor::TWaitCursor(Qt::CursorShape Shape) { QApplication::setOverrideCursor(QCursor(Shape)); }

TWaitCursor::~TWaitCursor() { QApplication::restoreOverrideCursor(); }

} // namespace orvex::forms
