#pragma once
// What the host's tools share beyond their usage: the command line read
// with its passwords hidden from ps, and a tool that waits on its database
// saying what it waits for, within the time limits it was given.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace orvex::host {

struct OpenedHostDatabase;

// The tool's name at the head of its own messages ("orvex-report").
void setToolName(const char* name);
const char* toolName();

// The command line as text. Then every password written in a connection
// URI among the arguments is overwritten in argv itself, so that ps and
// /proc no longer show it while the tool runs.
QStringList takeArguments(int argc, char** argv);

// An argument as it may be echoed in a message: a connection URI without
// its password.
QString shownArgument(const QString& argument);

// Seconds given to a time-limit option: a whole number, 0 for none;
// -1 when the text is not one.
int secondsOption(const QString& text);

// Stops the statement that db is running, from any thread: the engine's
// own interrupt through its driver (Connection::interrupter:
// sqlite3_interrupt, or a cancel request on PostgreSQL). Taken while no
// other thread opens or closes the connection.
std::function<void()> interrupter(const OpenedHostDatabase& db);

// While it lives the tool waits for something (what: "the database server
// to answer"). After a few seconds it says so on stderr, once. With a
// limit (seconds, 0 for none) it then stops the wait through stop when the
// limit has passed and says why; should the wait go on even so (a server
// that does not answer at all), the process ends with status 1 a little
// later, leaving no output file behind.
class Waiting {
public:
    explicit Waiting(const QString& what, int limit = 0, std::function<void()> stop = {});
    ~Waiting();
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;

    // Whether the limit passed (the failure that follows is its doing).
    bool limitReached() const;

    // How long before the first word (tests shorten it).
    static int noticeAfterMs();

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace orvex::host
