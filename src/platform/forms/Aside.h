#pragma once
// Work that blocks (a long database statement) done on a thread of its
// own, while the window that started it goes on answering: its progress,
// its cancel button. The work touches no widget, and nothing else uses
// what it uses until it has ended; a cancel reaches it from outside (the
// connection's interrupt), never by waiting for the window.
//
//   Aside aside;
//   aside.setStop([&] { return cancelled; }, [&] { connection.interrupt(); });
//   aside.start([&] { query.Open(); }, [&](std::exception_ptr e) { ... });
//   RunAside([&] { query.Open(); }, cancelled, interrupt); // the events go on; rethrows

#include <QObject>

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

class QTimer;

namespace orvex::forms {

class Aside : public QObject {
public:
    explicit Aside(QObject* parent = nullptr);
    // Waits for the work (see wait()).
    ~Aside() override;
    Aside(const Aside&) = delete;
    Aside& operator=(const Aside&) = delete;

    // While the work runs and cancelled() holds, interrupt() is called
    // every 50 ms: an interrupt that came before the statement started
    // (and found nothing to stop) reaches it once it has.
    void setStop(std::function<bool()> cancelled, std::function<void()> interrupt);

    // Starts work on a thread of its own; done runs on this object's thread,
    // from its event loop, once the work has ended, with what the work
    // raised (nullptr when nothing). Not while running().
    void start(std::function<void()> work, std::function<void(std::exception_ptr)> done);
    // From start() until done has been called (or wait() returned).
    bool running() const { return m_thread.joinable(); }
    // Waits for the work to end, interrupting it as setStop says; done is
    // not called then. For a caller that has cancelled the work or knows
    // that it ends soon by itself.
    void wait();

private:
    void ended(std::exception_ptr error);
    void stopIfCancelled();

    std::thread m_thread;
    std::function<void(std::exception_ptr)> m_done;
    std::function<bool()> m_cancelled;
    std::function<void()> m_interrupt;
    QTimer* m_stopper;
    std::mutex m_mutex;
    std::condition_variable m_workEnded;
    bool m_workDone = false;
};

// Runs work aside and goes on handling events until it has ended,
// interrupting it as Aside::setStop says; then raises what the work raised.
void RunAside(const std::function<void()>& work, std::function<bool()> cancelled = {},
              std::function<void()> interrupt = {});

} // namespace orvex::forms
