#pragma once
// Watches for the modal windows that a loaded library shows and closes each.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace orvex::test {

// Answers whatever modal window comes up while it lives: a message box is
// recorded as "box:<text>" and confirmed, any other window as
// "window:<title>" and closed.
class ModalWatcher {
public:
    ModalWatcher()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                seen << QStringLiteral("box:") + box->text();
                const auto buttons = box->buttons();
                if (!buttons.isEmpty())
                    buttons.first()->click();
                else
                    box->reject();
            } else {
                // A window with a message (the error window) shows it too.
                const auto* memo = modal->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
                seen << QStringLiteral("window:") + modal->windowTitle()
                        + (memo ? QStringLiteral(":") + memo->toPlainText() : QString());
                modal->close();
            }
        });
        m_timer.start(10);
    }
    QStringList seen;

private:
    QTimer m_timer;
};

} // namespace orvex::test
