/*
 * Shared support for the host's command-line tools: messages under the tool's name, argument
 * reading that hides passwords, and a watch over long waits. A Waiting object starts a thread when
 * created and ends it when destroyed; the two share a State guarded by one mutex. The thread first
 * reports a slow wait, then at the limit calls the stop function, and ends the process if the wait
 * still does not return.
 */
#include "host/app/ToolSupport.h"

#include "host/app/HostConnection.h"
#include "host/db/PgHostSchema.h"
#include "platform/db/Connection.h"
#include "platform/files/OutputFile.h"

#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace orvex::host {

namespace {

const char* g_toolName = "orvex";

// After a stop, how long a wait may still go on before the process ends.
constexpr auto kGrace = std::chrono::seconds(2);

// The line is built whole and written with one call, so messages from the watcher thread and the
// main thread do not mix within a line.
void say(const QString& text)
{
    const QByteArray line = QByteArray(g_toolName) + ": " + text.toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    std::fflush(stderr);
}

} // namespace

// Keeps the pointer, not a copy, so the text must outlive its use, as a string literal does.
void setToolName(const char* name) { g_toolName = name; }

const char* toolName() { return g_toolName; }

QStringList takeArguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // The copies above keep the real text for the program; argv itself is overwritten because
    // process listings show that memory. Stars replace the password byte for byte, so the length
    // stays the same.
    for (int i = 1; i < argc; ++i) {
        if (!pg::isConnectionUri(arguments[i]))
            continue;
        for (const QString& password : pg::passwordsIn(arguments[i])) {
            const QByteArray secret = password.toLocal8Bit();
            for (char* at = std::strstr(argv[i], secret.constData()); at && !secret.isEmpty();
                 at = std::strstr(at + secret.size(), secret.constData()))
                std::memset(at, '*', std::size_t(secret.size()));
        }
    }
    return arguments;
}

QString shownArgument(const QString& argument) { return pg::shownName(argument); }

// 0 is valid and means no limit; "-5" and "abc" both give -1.
int secondsOption(const QString& text)
{
    bool ok = false;
    const int seconds = text.toInt(&ok);
    return ok && seconds >= 0 ? seconds : -1;
}

std::function<void()> interrupter(const OpenedHostDatabase& db)
{
    // The engine's own interrupt, through its driver.
    if (!db.connection)
        return [] {};
    return db.connection->interrupter();
}

struct Waiting::State {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    bool limitReached = false;
    std::thread watcher;
};

int Waiting::noticeAfterMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("ORVEX_WAIT_NOTICE_MS", &ok);
    return ok && ms > 0 ? ms : 5000;
}

Waiting::Waiting(const QString& what, int limit, std::function<void()> stop)
    : m_state(std::make_shared<State>())
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto notice = start + std::chrono::milliseconds(noticeAfterMs());
    // Without a limit the deadline is the end of time, so the notice always comes first.
    const auto deadline = limit > 0 ? start + std::chrono::seconds(limit) : Clock::time_point::max();
    m_state->watcher = std::thread([state = m_state, what, limit, stop = std::move(stop), start, notice, deadline] {
        std::unique_lock lock(state->mutex);
        // With a notice after 5 s, a limit of 3 s skips the notice, while a limit of 10 s gives
        // the notice at 5, the stop at 10 and the exit at about 12.
        if (!state->changed.wait_until(lock, std::min(notice, deadline), [&] { return state->done; })
            && notice < deadline) {
            say(QStringLiteral("waiting for %1 (%2 s so far)")
                    .arg(what)
                    .arg(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count()));
        }
        if (limit <= 0 || state->changed.wait_until(lock, deadline, [&] { return state->done; }))
            return;
        // Set before stop is called, so code woken by the interrupt can already tell why. The
        // mutex is held during stop, which therefore must not call limitReached.
        state->limitReached = true;
        say(QStringLiteral("gave up waiting for %1 after %2 s").arg(what).arg(limit));
        if (stop)
            stop();
        if (state->changed.wait_for(lock, kGrace, [&] { return state->done; }))
            return;
        // Nothing answers even the stop: leave now, and leave nothing.
        orvex::files::OutputFile::discardAllPending();
        // _exit runs no destructors or exit handlers, which is why pending output files are
        // discarded by hand first.
        std::fflush(stderr);
        ::_exit(1);
    });
}

Waiting::~Waiting()
{
    {
        // Changing done under the mutex keeps the wake-up from falling between the watcher's check
        // and its sleep. The join then ensures that no watcher outlives the object.
        std::lock_guard lock(m_state->mutex);
        m_state->done = true;
    }
    m_state->changed.notify_all();
    m_state->watcher.join();
}

bool Waiting::limitReached() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->limitReached;
}

} // namespace orvex::host
