#pragma once
// Small helpers for the forms tests.

#include "platform/forms/Application.h"
#include "platform/forms/Form.h"
#include "support/QtPrinters.h"

#include <QString>
#include <QTest>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// Readable failure messages for Qt texts.

namespace orvex::forms::test {

// Shows w and waits until it is the active window.
inline void ShowActive(QWidget* w)
{
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

// True for the keys that only modify others (Shift, Ctrl, ...): tests
// that record key-downs leave them out.
inline bool IsModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta;
}

// Records what reaches the application's exception event while it lives.
class ExceptionLog {
public:
    ExceptionLog()
    {
        Application().OnException = [this](QObject* sender, const std::exception& e) {
            senders.push_back(sender);
            messages.emplace_back(e.what());
        };
    }
    ~ExceptionLog() { Application().OnException = nullptr; }
    std::vector<QObject*> senders;
    std::vector<std::string> messages;
};

} // namespace orvex::forms::test
