#pragma once
// Steps that wait for a window the code under test opens later, from an
// event loop of its own (a modal window after statements run aside):
// polled every 10 ms until ready() holds, then run once. When that takes
// longer than the bound a failure is recorded and the modal window shown
// then is closed, so that the test ends.
//
//   const orvex::test::WhenReady preview([] { return F_Preview != nullptr; }, [&] { ... });
//   QTest::mouseClick(janela->B_Visualiza, Qt::LeftButton);

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace orvex::test {

class WhenReady {
public:
    WhenReady(std::function<bool()> ready, std::function<void()> steps, int boundMs = 20000)
        : m_ready(std::move(ready))
        , m_steps(std::move(steps))
        , m_bound(boundMs)
    {
        m_clock.start();
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }
    WhenReady(const WhenReady&) = delete;
    WhenReady& operator=(const WhenReady&) = delete;

    bool Ran() const { return m_ran; }

private:
    void poll()
    {
        if (m_ready()) {
            m_timer.stop();
            m_ran = true;
            m_steps();
        } else if (m_clock.elapsed() > m_bound) {
            m_timer.stop();
            ADD_FAILURE() << "what the steps wait for did not come within " << m_bound << " ms";
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        }
    }

    std::function<bool()> m_ready;
    std::function<void()> m_steps;
    int m_bound;
    QElapsedTimer m_clock;
    QTimer m_timer;
    bool m_ran = false;
};

} // namespace orvex::test
