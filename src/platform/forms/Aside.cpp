#include "platform/forms/Aside.h"

#include <QEventLoop>
#include <QMetaObject>

#include <stdexcept>

namespace orvex::forms {

Aside::Aside(QObject* parent)
    : QObject(parent)
{
}

Aside::~Aside() { wait(); }

void Aside::start(std::function<void()> work, std::function<void(std::exception_ptr)> done)
{
    if (running())
        throw std::logic_error("Aside: work is still running");
    m_done = std::move(done);
    m_thread = std::thread([this, work = std::move(work)] {
        std::exception_ptr error;
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        // Queued: told on this object's thread, and dropped with the object.
        QMetaObject::invokeMethod(
            this, [this, error] { ended(error); }, Qt::QueuedConnection);
    });
}

void Aside::ended(std::exception_ptr error)
{
    if (!running())
        return; // waited for already
    m_thread.join();
    auto done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(error);
}

void Aside::wait()
{
    if (running())
        m_thread.join();
    m_done = nullptr;
}

void RunAside(const std::function<void()>& work)
{
    QEventLoop loop;
    std::exception_ptr error;
    bool ended = false;
    Aside aside;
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
