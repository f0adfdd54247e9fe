/*
 * Implements the SQL functions that statements on the host's SQLite connection call, and the
 * session state behind them. registerHostFunctions makes one HostSession and binds it to each
 * function, so that a company set by one call is what a later call reads. A function answers
 * through its sqlite3_context, with a value or with an error that fails the calling statement;
 * several errors carry Oracle's codes. The host tables are looked up when a function is called,
 * not when it is registered, so they must exist by the first call.
 */
#include "host/db/HostFunctions.h"

#include "host/db/HostSchema.h"
#include "platform/db/sqlite/SqlFunctions.h"
#include "platform/settings/Installation.h"

#include <QByteArray>
#include <QRegularExpression>

#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace orvex::host {

// " marcia " becomes "MARCIA"; the company permission lookup binds this form, and orvex_user()
// returns it.
HostSession::HostSession(QString user)
    : user_(user.trimmed().toUpper())
{
}

namespace {

const char* const kRoleName = "ORVEX_USER";

using SessionPtr = std::shared_ptr<HostSession>;

// The user data is the heap copy of the shared pointer that registerFunction made, so one
// dereference gives the pointer and the second the session.
HostSession& sessionOf(sqlite3_context* ctx) { return **static_cast<SessionPtr*>(sqlite3_user_data(ctx)); }

void setResultText(sqlite3_context* ctx, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is gone when this
    // function returns.
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// Runs statements of the host on the function's own connection. On failure
// the function's result becomes the error and false is returned.
bool runOrFail(sqlite3_context* ctx, const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(sqlite3_context_db_handle(ctx), sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    // SQLite copies the text into the result, so the message can be freed right after. It may be
    // null, for which the fixed text stands in.
    sqlite3_result_error(ctx, message ? message : "host statement failed", -1);
    sqlite3_free(message);
    return false;
}

// A statement prepared for one call of a function, finalized on every path.
class Statement {
public:
    Statement(sqlite3* db, const char* sql)
        : db_(db)
    {
        rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    }
    // Finalizing a null statement does nothing, so a failed prepare needs no case of its own.
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Judges the last prepare or step. After step() has returned false, this is what tells "no
    // more rows" from a failure.
    bool ok() const { return rc_ == SQLITE_OK || rc_ == SQLITE_ROW || rc_ == SQLITE_DONE; }
    sqlite3_stmt* get() const { return stmt_; }
    bool step()
    {
        rc_ = sqlite3_step(stmt_);
        return rc_ == SQLITE_ROW;
    }
    // Passes the connection's message on as the function's error.
    void fail(sqlite3_context* ctx) const { sqlite3_result_error(ctx, sqlite3_errmsg(db_), -1); }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    int rc_;
};

void fnUser(sqlite3_context* ctx, int, sqlite3_value**) { setResultText(ctx, sessionOf(ctx).user()); }

void fnPermissaoEmpresa(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // No company is not a permitted company: NULL gives 0 without a lookup.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    Statement stmt(sqlite3_context_db_handle(ctx),
                   "SELECT 1 FROM orvex__usuario_empresa WHERE username = ?1 AND codigo_empresa = ?2");
    if (!stmt.ok())
        return stmt.fail(ctx);
    const QByteArray user = sessionOf(ctx).user().toUtf8();
    // SQLITE_STATIC lets SQLite read the bytes in place, so user has to stay alive until the step
    // below is done.
    sqlite3_bind_text(stmt.get(), 1, user.constData(), int(user.size()), SQLITE_STATIC);
    sqlite3_bind_value(stmt.get(), 2, argv[0]);
    const bool found = stmt.step();
    if (!stmt.ok())
        return stmt.fail(ctx);
    sqlite3_result_int(ctx, found ? 1 : 0);
}

void fnGetEmpresa(sqlite3_context* ctx, int, sqlite3_value**)
{
    // A whole number goes back as an integer, so 7.0 reads as 7 while 7.5 stays a double. The
    // bound lies below 2^53, up to which a double holds whole numbers exactly, so the cast loses
    // nothing.
    const auto empresa = sessionOf(ctx).empresa();
    if (!empresa)
        sqlite3_result_null(ctx);
    else if (std::abs(*empresa) < 9.0e15 && *empresa == std::trunc(*empresa))
        sqlite3_result_int64(ctx, qint64(*empresa));
    else
        sqlite3_result_double(ctx, *empresa);
}

void fnSetEmpresa(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    HostSession& session = sessionOf(ctx);
    // The numeric type also accepts text that reads as a number: '12' sets company 12. 'abc' stays
    // text, falls to the default case and leaves the current company as it was. NULL clears it.
    switch (sqlite3_value_numeric_type(argv[0])) {
    case SQLITE_NULL:
        session.setEmpresa(std::nullopt);
        break;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        session.setEmpresa(sqlite3_value_double(argv[0]));
        break;
    default:
        sqlite3_result_error(ctx, "ORA-06502: PL/SQL: numeric or value error: character to number conversion error",
                             -1);
        return;
    }
    sqlite3_result_null(ctx);
}

void fnSetNlsParameters(sqlite3_context* ctx, int, sqlite3_value**)
{
    sessionOf(ctx).markNlsParametersSet();
    sqlite3_result_null(ctx);
}

// Compares without stopping at the first difference.
bool samePassword(const QByteArray& given, const QByteArray& expected)
{
    // No password matches an empty expected one. This also keeps the modulo below from dividing by
    // zero.
    if (expected.isEmpty())
        return false;
    // Differing lengths count as a difference from the start. Without that, "abcabc" would match
    // "abc", because the index wraps round and each pair of bytes is equal.
    unsigned char diff = given.size() == expected.size() ? 0 : 1;
    for (qsizetype i = 0; i < given.size(); ++i)
        diff |= static_cast<unsigned char>(given[i] ^ expected[i % expected.size()]);
    return diff == 0;
}

// Checks the role name, then that the installation has a password for it, then the password given.
// The session is marked only after all three, so a refused call leaves its state alone.
void fnSetRole(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const QString role = db::sqlite::ArgText(argv[0]).trimmed();
    if (role.compare(QLatin1String(kRoleName), Qt::CaseInsensitive) != 0) {
        const QByteArray text = QStringLiteral("ORA-01919: role '%1' does not exist").arg(role.toUpper()).toUtf8();
        sqlite3_result_error(ctx, text.constData(), int(text.size()));
        return;
    }
    const std::optional<QString> expected = settings::RolePassword();
    if (!expected) {
        const QByteArray text =
            QStringLiteral("ORA-01979: missing or invalid password for role 'ORVEX_USER' (no password is set "
                           "for the role on this installation: ORVEX_ROLE_PASSWORD or roles/ORVEX_USER in %1)")
                .arg(settings::InstallationSettingsPath())
                .toUtf8();
        sqlite3_result_error(ctx, text.constData(), int(text.size()));
        return;
    }
    // NULL is refused by its type, before it could be turned into text.
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL
        || !samePassword(db::sqlite::ArgText(argv[1]).toUtf8(), expected->toUtf8())) {
        sqlite3_result_error(ctx, "ORA-01979: missing or invalid password for role 'ORVEX_USER'", -1);
        return;
    }
    sessionOf(ctx).markRoleEnabled();
    sqlite3_result_null(ctx);
}

// The business text of an application error raised by the database
// (ORA-20000 to ORA-20999): what follows the code, without the error stack
// lines that come after it. Empty when the text holds none.
QString applicationMessage(const QString& text)
{
    // "ORA-20001: Month closed", followed by a line "ORA-06512: ...", gives "Month closed". A line
    // break inside the business text is kept, because only one followed by "ORA-" ends it.
    static const QRegularExpression code(QStringLiteral("ORA-20\\d{3}:"));
    static const QRegularExpression stack(QStringLiteral("\\r?\\nORA-"));
    const QRegularExpressionMatch found = code.match(text);
    if (!found.hasMatch())
        return {};
    const QString rest = text.mid(found.capturedEnd());
    const QRegularExpressionMatch next = stack.match(rest);
    return (next.hasMatch() ? rest.left(next.capturedStart()) : rest).trimmed();
}

// The message of the first row, by priority, whose code occurs in the text;
// else the text of an application error; else the row '*'.
void fnMensagemErro(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // When several codes occur in the text, the lowest prioridade wins and codigo settles a tie.
    // The row '*' is left out because it is the fallback further down. A NULL text matches no row.
    Statement stmt(sqlite3_context_db_handle(ctx),
                   "SELECT mensagem FROM orvex__mensagem_erro"
                   " WHERE codigo <> '*' AND instr(?1, codigo) > 0"
                   " ORDER BY prioridade, codigo LIMIT 1");
    if (!stmt.ok())
        return stmt.fail(ctx);
    sqlite3_bind_value(stmt.get(), 1, argv[0]);
    if (stmt.step())
        return sqlite3_result_value(ctx, sqlite3_column_value(stmt.get(), 0));
    if (!stmt.ok())
        return stmt.fail(ctx);

    const QString application = applicationMessage(db::sqlite::ArgText(argv[0]));
    if (!application.isEmpty())
        return setResultText(ctx, application);

    // Without a row '*' the function answers NULL.
    Statement rest(sqlite3_context_db_handle(ctx),
                   "SELECT mensagem FROM orvex__mensagem_erro WHERE codigo = '*' ORDER BY prioridade LIMIT 1");
    if (!rest.ok())
        return rest.fail(ctx);
    if (rest.step())
        sqlite3_result_value(ctx, sqlite3_column_value(rest.get(), 0));
    else if (rest.ok())
        sqlite3_result_null(ctx);
    else
        rest.fail(ctx);
}

void fnGravaInconsistencia(sqlite3_context* ctx, int, sqlite3_value**)
{
    // On failure runOrFail has already set the error as the result, so nothing may be set after
    // it.
    if (runOrFail(ctx, gravaInconsistenciaSql()))
        sqlite3_result_null(ctx);
}

void fnZeraInconsistencia(sqlite3_context* ctx, int, sqlite3_value**)
{
    if (runOrFail(ctx, "DELETE FROM orvex_fis__inconsistencia_contabilizacao"))
        sqlite3_result_null(ctx);
}

using Function = void (*)(sqlite3_context*, int, sqlite3_value**);

void registerFunction(sqlite3* db, const char* name, int arity, int flags, Function fn, const SessionPtr& session)
{
    // Each function owns its own copy of the shared pointer, deleted when SQLite drops the
    // function. The session therefore lives at least as long as the connection's functions.
    auto* data = new SessionPtr(session);
    // On failure SQLite calls the destructor itself.
    const int rc = sqlite3_create_function_v2(db, name, arity, SQLITE_UTF8 | flags, data, fn, nullptr, nullptr,
                                              [](void* p) { delete static_cast<SessionPtr*>(p); });
    check(db, rc, name);
}

} // namespace

std::shared_ptr<HostSession> registerHostFunctions(sqlite3* db, const QString& user)
{
    auto session = std::make_shared<HostSession>(user);
    // Lets the planner evaluate a call with constant arguments once per statement. The company
    // getter goes without it, because set_empresa can change its answer.
    const int constant = SQLITE_DETERMINISTIC;
    registerFunction(db, "orvex_user", 0, constant, fnUser, session);
    registerFunction(db, "orvex__permissao_empresa", 1, constant, fnPermissaoEmpresa, session);
    registerFunction(db, "orvex__pkg_orvex__get_empresa", 0, 0, fnGetEmpresa, session);
    registerFunction(db, "orvex__pkg_orvex__set_empresa", 1, 0, fnSetEmpresa, session);
    registerFunction(db, "orvex__set_nls_parameters", 0, 0, fnSetNlsParameters, session);
    registerFunction(db, "orvex_set_role", 2, 0, fnSetRole, session);
    registerFunction(db, "orvex__pkg_erro__mensagem_erro", 1, 0, fnMensagemErro, session);
    registerFunction(db, "orvex_fis__pkg_inconsistencia_contabil__grava_inconsistencia", 0, 0, fnGravaInconsistencia,
                     session);
    registerFunction(db, "orvex_fis__pkg_inconsistencia_contabil__zera_inconsistencia", 0, 0, fnZeraInconsistencia,
                     session);
    return session;
}

} // namespace orvex::host
