#pragma once
// The templates' Enter key: in a window that previews its keys, Enter moves
// the focus to the next control in tab order as Tab would, except in a
// plain data grid (the selected column moves one to the right, wrapping to
// the first, and the grid still gets the key) and in a multi-line text box
// (where it starts a new line).

#include <QChar>

namespace orvex::forms {
class TForm;
}

void EnterMovesFocus(orvex::forms::TForm& Form, QChar& Key);
