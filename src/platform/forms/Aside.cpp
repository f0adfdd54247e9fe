/*
 * Runs one blocking job at a time on a std::thread and brings its outcome back to the thread that
 * owns the object. start() launches the job, whose end posts a queued call to ended(), which joins
 * the thread and hands the exception to done; wait() joins by itself and drops done. A joinable
 * m_thread is the running state that both of them test. RunAside puts a nested event loop around
 * this and rethrows on the caller's stack.
 */
#include "platform/forms/Aside.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

#include <chrono>
#include <stdexcept>

namespace orvex::forms {

Aside::Aside(QObject* parent)
    : QObject(parent)
    , m_stopper(new QTimer(this))
{
    m_stopper->setInterval(50);
    connect(m_stopper, &QTimer::timeout, this, [this] { stopIfCancelled(); });
}

Aside::~Aside() { wait(); }

void Aside::setStop(std::function<bool()> cancelled, std::function<void()> interrupt)
{
    m_cancelled = std::move(cancelled);
    m_interrupt = std::move(interrupt);
}

void Aside::stopIfCancelled()
{
    if (m_cancelled && m_interrupt && m_cancelled())
        m_interrupt();
}

void Aside::start(std::function<void()> work, std::function<void(std::exception_ptr)> done)
{
    if (running())
        throw std::logic_error("Aside: work is still running");
    m_done = std::move(done);
    m_workDone = false;
    m_thread = std::thread([this, work = std::move(work)] {
        std::exception_ptr error;
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        {
            // wait() tests this flag under the same mutex, so the change cannot slip in between
            // its test and its sleep.
            const std::lock_guard lock(m_mutex);
            m_workDone = true;
        }
        m_workEnded.notify_all();
        // Queued: told on this object's thread, and dropped with the object.
        QMetaObject::invokeMethod(
            this, [this, error] { ended(error); }, Qt::QueuedConnection);
    });
    m_stopper->start();
}

void Aside::ended(std::exception_ptr error)
{
    if (!running())
        return; // waited for already
    m_thread.join();
    m_stopper->stop();
    // Taken out of the member before the call, so that done may itself start() new work without
    // its own callback being overwritten.
    auto done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(error);
}

void Aside::wait()
{
    if (running()) {
        std::unique_lock lock(m_mutex);
        while (!m_workEnded.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_workDone; })) {
            // Unlocked while the callbacks run: the worker needs the mutex to report its end.
            lock.unlock();
            stopIfCancelled();
            lock.lock();
        }
        lock.unlock();
        m_thread.join();
    }
    m_stopper->stop();
    m_done = nullptr;
}

void RunAside(const std::function<void()>& work, std::function<bool()> cancelled, std::function<void()> interrupt)
{
    QEventLoop loop;
    std::exception_ptr error;
    bool ended = false;
    Aside aside;
    aside.setStop(std::move(cancelled), std::move(interrupt));
    aside.start(work, [&](std::exception_ptr e) {
        error = e;
        ended = true;
        loop.quit();
    });
    // A loop that the events of a nested one ended before it began: not begun.
    if (!ended)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
}

} // namespace orvex::forms
