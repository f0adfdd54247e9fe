#pragma once
// The hourglass cursor for the span of a scope: restored on every path,
// exceptions included. Guards nest.

#include <Qt>

namespace orvex::forms {

class TWaitCursor {
public:
    explicit TWaitCursor(Qt::CursorShape Shape = Qt::WaitCursor);
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

} // namespace orvex::forms
