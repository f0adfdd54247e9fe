/*
 * Builds the same small fixture database on SQLite or on PostgreSQL and lends it to tests under a
 * database alias. One schema text feeds both engines: SQLite runs it as it stands, while for
 * PostgreSQL it is rewritten by patterns and followed by server-side versions of the host
 * functions. On SQLite those functions are C callbacks that share the session's MiniHostState
 * through a pointer; on PostgreSQL the same state lives in settings of the server session. A
 * session therefore creates its state first, then the engine's connection, then hands that
 * connection to the database object, and its destructor takes this apart in reverse. The helpers
 * at the end read results back through ordinary queries.
 */
#include "MiniHost.h"

#include "platform/db/Query.h"
#include "platform/db/postgresql/PostgresEngine.h"
#include "platform/db/sqlite/SqlFunctions.h"
#include "platform/db/sqlite/SqliteEngine.h"

#include <QRegularExpression>

#include <sqlite3.h>

namespace orvex::db::test {

namespace {

// The pointer is the one OpenMiniHost gave when registering the callbacks, so the MiniHostState
// must stay at the same address for as long as the connection can run statements.
MiniHostState& stateOf(sqlite3_context* ctx) { return *static_cast<MiniHostState*>(sqlite3_user_data(ctx)); }

void resultText(sqlite3_context* ctx, const QString& s)
{
    // The length passed on is in UTF-8 bytes, not characters: "João" is 4 characters but 5 bytes.
    // SQLITE_TRANSIENT makes SQLite take its own copy, needed because this buffer dies when the
    // function returns.
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// Reads the state at each call, so a test that changes state.user sees the new name in its next
// statement.
void fnUser(sqlite3_context* ctx, int, sqlite3_value**) { resultText(ctx, stateOf(ctx).user); }

void fnGetEmpresa(sqlite3_context* ctx, int, sqlite3_value**)
{
    // A separate flag marks "no company chosen yet", since 0 is a number like any other; until the
    // setter has run the answer is NULL, as with the unset setting on PostgreSQL.
    if (stateOf(ctx).empresaSet)
        sqlite3_result_double(ctx, stateOf(ctx).empresa);
    else
        sqlite3_result_null(ctx);
}

void fnSetEmpresa(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // SQLite converts the argument to a number here, and a NULL reads as 0.0, which then counts as
    // a company that was set.
    stateOf(ctx).empresa = sqlite3_value_double(argv[0]);
    stateOf(ctx).empresaSet = true;
    sqlite3_result_null(ctx);
}

// Changes nothing in the session but a counter, from which a test can tell how often the library
// called it. The PostgreSQL version keeps the same count in mini.nls.
void fnSetNls(sqlite3_context* ctx, int, sqlite3_value**)
{
    ++stateOf(ctx).nlsCalls;
    sqlite3_result_null(ctx);
}

void fnSetRole(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // The password is checked before anything is stored, so a refused call leaves the role and
    // password of an earlier successful one in place. The -1 lets SQLite measure the message up to
    // its terminating zero.
    if (sqlite::ArgText(argv[1]) != QLatin1String("segredo"))
        return sqlite3_result_error(ctx, "ORA-01979: missing or invalid password for role", -1);
    stateOf(ctx).role = sqlite::ArgText(argv[0]);
    stateOf(ctx).rolePassword = sqlite::ArgText(argv[1]);
    sqlite3_result_null(ctx);
}

// A NULL argument reads as 0.0 and is answered with 1, which agrees with the ELSE branch of the
// PostgreSQL function.
void fnPermissao(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // Company 3 is hidden from everyone.
    sqlite3_result_int(ctx, sqlite3_value_double(argv[0]) == 3 ? 0 : 1);
}

void fnMensagem(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // Nine characters are just the length of an error code: "ORA-00942: table or view does not
    // exist" comes back as "Mensagem: ORA-00942".
    resultText(ctx, QStringLiteral("Mensagem: ") + sqlite::ArgText(argv[0]).left(9));
}

void fnGrava(sqlite3_context* ctx, int, sqlite3_value**)
{
    // The row has to go in through the calling connection: another connection to ":memory:" would
    // open a different, empty database. It also makes the insert part of the caller's transaction.
    sqlite3* db = sqlite3_context_db_handle(ctx);
    // This text goes straight to SQLite, so the table carries its flat name with the double
    // underscore, not the schema.table form that queries use.
    sqlite3_exec(db,
                 "INSERT INTO orvex_fis__inconsistencia_contabilizacao VALUES "
                 "(1, '2024-03-02 00:00:00', 7, 'NF', '500', 'Conta sem plano')",
                 nullptr, nullptr, nullptr);
    sqlite3_result_null(ctx);
}

// Does nothing but exist, so that blocks calling it can run; rows already in the inconsistency
// table stay there.
void fnZera(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_null(ctx); }

// Also the source of the PostgreSQL schema, so new text must keep to the forms pgSchema
// recognises: schema__table names in lower case, type names in upper case, blobs as x'..' with
// upper-case hex digits. Tests count on the rows, for instance on exactly three companies. Orders
// 100 and 101 sit on either side of the end of March 2024. The commission entries are 3 percent of
// their base, like the items of order 100: 20 gives 0.6, 5 gives 0.15, 1000 gives 30.
const char* const kSchema = R"SQL(
CREATE TABLE orvex__orvex_session (name VARCHAR2(60), c_value VARCHAR2(200), n_value NUMBER);
CREATE TABLE orvex__clausula_in (chave NUMBER, numero NUMBER, data DATE, caracter VARCHAR2(200));
CREATE TABLE orvex_fis__empresa (codigo_empresa NUMBER PRIMARY KEY, razao_social VARCHAR2(60),
  cidade VARCHAR2(40), uf CHAR(2), logotipo BLOB);
CREATE TABLE orvex_ven__parametros (codigo_empresa NUMBER);
CREATE TABLE orvex__entidade (id_entidade NUMBER PRIMARY KEY, nome VARCHAR2(60));
CREATE VIEW orvex_ven__v_entidade AS SELECT id_entidade, nome FROM orvex__entidade;
CREATE TABLE orvex_rh__funcionario (username VARCHAR2(30), id_entidade NUMBER);
CREATE TABLE orvex_fin__representante (codigo_representante NUMBER PRIMARY KEY, id_entidade NUMBER,
  razao_social VARCHAR2(60), nome_fantasia VARCHAR2(60));
CREATE TABLE orvex_ven__equipe_venda (id_equipe_venda NUMBER PRIMARY KEY, codigo_equipe_venda VARCHAR2(5),
  descricao VARCHAR2(60));
CREATE TABLE orvex_ven__equipe_venda_membro (id_equipe_venda NUMBER, codigo_representante NUMBER);
CREATE TABLE orvex_ven__equipe_venda_usuario (id_equipe_venda NUMBER, username VARCHAR2(30),
  visualiza_pedido_equipe NUMBER);
CREATE TABLE orvex_fin__cliente (codigo_cliente NUMBER PRIMARY KEY);
CREATE TABLE orvex_fin__regiao_venda (sequencial_regiao_venda NUMBER PRIMARY KEY);
CREATE TABLE orvex_ven__produto (sequencial_produto NUMBER PRIMARY KEY);
CREATE TABLE orvex_ven__tabela_preco (sequencial_tabela_preco NUMBER PRIMARY KEY, numero_tabela NUMBER);
CREATE TABLE orvex_ven__pedido (sequencial_pedido NUMBER PRIMARY KEY, codigo_empresa NUMBER,
  codigo_representante NUMBER, sequencial_regiao_venda NUMBER, sequencial_tabela_preco NUMBER,
  id_equipe_venda NUMBER, usuario_digitacao VARCHAR2(30), data_faturamento DATE, numero_romaneio NUMBER);
CREATE TABLE orvex_ven__item_pedido (sequencial_pedido NUMBER, sequencial_produto NUMBER,
  sequencial_tabela_preco NUMBER, comissao NUMBER);
CREATE TABLE orvex_mat__nota_saida (sequencial_nota_saida NUMBER PRIMARY KEY, codigo_empresa NUMBER,
  sequencial_pedido NUMBER, codigo_cliente NUMBER, situacao CHAR(1));
CREATE TABLE orvex_ven__item_saida_produto (sequencial_nota_saida NUMBER, sequencial_produto NUMBER,
  quantidade NUMBER, peso NUMBER, tipo_unidade_medida CHAR(1), valor_unitario NUMBER);
CREATE TABLE orvex_ven__v_pedidos_faturados (sequencial_pedido NUMBER, codigo_empresa NUMBER,
  codigo_equipe_venda VARCHAR2(5), descricao_equipe_venda VARCHAR2(60), codigo_representante NUMBER,
  nome_representante VARCHAR2(60), comissao NUMBER, sequencial_tabela_preco NUMBER,
  sequencial_titulo_receber NUMBER, quantidade_faturado NUMBER, peso_faturado NUMBER,
  quantidade_recebido NUMBER, peso_recebido NUMBER);
CREATE TABLE orvex_fin__especie_comissao (sequencial_especie_comissao NUMBER PRIMARY KEY, operacao CHAR(1));
CREATE TABLE orvex_fin__conta_corrente_agente (sequencial_especie_comissao NUMBER, sequencial_pedido NUMBER,
  sequencial_titulo_liberacao NUMBER, data DATE, valor_base NUMBER, valor NUMBER);
CREATE TABLE orvex_fis__inconsistencia_contabilizacao (codigo_empresa NUMBER, data DATE, chave NUMBER,
  especie VARCHAR2(20), documento VARCHAR2(20), descricao_erro VARCHAR2(4000));

INSERT INTO orvex__orvex_session VALUES ('*BDE*LANGUAGE', '2', 2), ('*BDE*SERVER NAME', 'x.db', 1),
  ('OUTRO', 'y', 0), ('*bde*minusculo', 'z', 3);
INSERT INTO orvex_fis__empresa VALUES (1, 'Frigorífico Ávila', 'Chapecó', 'SC', x'424D00'),
  (150, 'Carnes Áurea', 'Lages', 'SC', NULL), (3, 'Oculta', 'X', 'PR', NULL);
INSERT INTO orvex_ven__parametros VALUES (1), (150), (3);
INSERT INTO orvex__entidade VALUES (1, 'Ana'), (2, 'João Pé'), (3, 'Zé');
INSERT INTO orvex_rh__funcionario VALUES ('ANA', 1);
INSERT INTO orvex_fin__representante VALUES (25, 2, 'João Pé Ltda', 'João Pé'), (26, 3, 'Zé Carnes', 'Zé');
INSERT INTO orvex_ven__equipe_venda VALUES (1, '10', 'Equipe Norte'), (2, '9', 'Equipe Sul');
INSERT INTO orvex_ven__equipe_venda_membro VALUES (1, 25), (2, 26);
INSERT INTO orvex_ven__equipe_venda_usuario VALUES (1, 'ANA', 1);
INSERT INTO orvex_fin__cliente VALUES (1);
INSERT INTO orvex_fin__regiao_venda VALUES (1);
INSERT INTO orvex_ven__produto VALUES (1), (2);
INSERT INTO orvex_ven__tabela_preco VALUES (7, 10), (8, 11);
INSERT INTO orvex_ven__pedido VALUES
  (100, 1, 25, 1, 7, 1, 'BETO', '2024-03-31 00:00:00', 4001),
  (101, 1, 25, 1, 7, 1, 'BETO', '2024-04-01 00:00:00', 4002),
  (102, 150, 25, 1, 7, 1, 'BETO', '2024-03-10 00:00:00', 4003);
INSERT INTO orvex_ven__item_pedido VALUES (100, 1, NULL, 3), (100, 2, 8, 3), (101, 1, NULL, 3), (102, 1, NULL, 3);
INSERT INTO orvex_mat__nota_saida VALUES (500, 1, 100, 1, 'N'), (501, 1, 101, 1, 'N'), (502, 150, 102, 1, 'N');
INSERT INTO orvex_ven__item_saida_produto VALUES (500, 1, 2, 30.5, 'U', 10), (500, 2, 4, 12.25, 'K', 2),
  (501, 1, 1, 1, 'U', 99), (502, 1, 1, 1, 'U', 99);
INSERT INTO orvex_ven__v_pedidos_faturados VALUES
  (100, 1, '10', 'Equipe Norte', 25, 'João Pé Ltda', 3, 7, 900, 2, 30.5, 2, 30.5);
INSERT INTO orvex_fin__especie_comissao VALUES (1, 'C'), (2, 'D');
INSERT INTO orvex_fin__conta_corrente_agente VALUES (1, 100, 900, '2024-03-15 00:00:00', 20, 0.6),
  (2, 100, 900, '2024-03-20 00:00:00', 5, 0.15), (1, 100, 900, '2024-04-02 00:00:00', 1000, 30);
)SQL";

// The host functions on PostgreSQL, answering as the ones above.
const char* const kPgFunctions = R"SQL(
CREATE FUNCTION orvex.usuario() RETURNS text LANGUAGE sql STABLE
AS $$ SELECT current_setting('mini.usuario') $$;
CREATE FUNCTION orvex.pkg_orvex__get_empresa() RETURNS double precision LANGUAGE sql STABLE
AS $$ SELECT nullif(current_setting('mini.empresa', true), '')::double precision $$;
CREATE FUNCTION orvex.pkg_orvex__set_empresa(p double precision) RETURNS void LANGUAGE sql
AS $$ SELECT set_config('mini.empresa', p::text, false) $$;
CREATE FUNCTION orvex.set_nls_parameters() RETURNS void LANGUAGE sql
AS $$ SELECT set_config('mini.nls', (coalesce(nullif(current_setting('mini.nls', true), ''), '0')::integer + 1)::text,
                        false) $$;
CREATE FUNCTION orvex.set_role(papel text, senha text) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    IF senha IS DISTINCT FROM 'segredo' THEN
        RAISE EXCEPTION 'ORA-01979: missing or invalid password for role';
    END IF;
    PERFORM set_config('mini.papel', papel, false);
END
$$;
CREATE FUNCTION orvex.permissao_empresa(p double precision) RETURNS integer LANGUAGE sql IMMUTABLE
AS $$ SELECT CASE WHEN p = 3 THEN 0 ELSE 1 END $$;
CREATE FUNCTION orvex.pkg_erro__mensagem_erro(p text) RETURNS text LANGUAGE sql IMMUTABLE
AS $$ SELECT 'Mensagem: ' || left(p, 9) $$;
CREATE FUNCTION orvex_fis.pkg_inconsistencia_contabil__grava_inconsistencia() RETURNS void LANGUAGE sql
AS $$ INSERT INTO orvex_fis.inconsistencia_contabilizacao VALUES
      (1, '2024-03-02 00:00:00', 7, 'NF', '500', 'Conta sem plano') $$;
CREATE FUNCTION orvex_fis.pkg_inconsistencia_contabil__zera_inconsistencia() RETURNS void LANGUAGE sql
AS $$ SELECT $$;
)SQL";

// The fixture's SQLite text in PostgreSQL's terms.
QString pgSchema()
{
    QString sql = QString::fromUtf8(kSchema);
    // The patterns are case-sensitive and bound to whole words, so NUMBER changes while the column
    // numero does not, and DATE changes while data does not. For example orvex_ven__item_pedido
    // becomes orvex_ven.item_pedido, and x'424D00' becomes decode('424D00', 'hex').
    const struct {
        const char* pattern;
        const char* replacement;
    } rules[] = {
        {"\\b(orvex(?:_fis|_ven|_fin|_mat|_rh)?)__(\\w+)", "\\1.\\2"},
        {"\\bNUMBER\\b", "double precision"},
        {"\\bVARCHAR2\\b", "varchar"},
        {"\\bDATE\\b", "timestamp(0)"},
        {"\\bBLOB\\b", "bytea"},
        {"\\bx'([0-9A-F]*)'", "decode('\\1', 'hex')"},
    };
    for (const auto& r : rules)
        sql.replace(QRegularExpression(QString::fromLatin1(r.pattern)), QString::fromLatin1(r.replacement));
    // The order matters: the schemas must exist before the tables in them, and the inconsistency
    // table before the function that inserts into it, because PostgreSQL checks the body of an SQL
    // function when it is created. The function texts are appended after the replacements, so the
    // rules above never touch them.
    return QStringLiteral("CREATE SCHEMA orvex; CREATE SCHEMA orvex_fis; CREATE SCHEMA orvex_ven; "
                          "CREATE SCHEMA orvex_fin; CREATE SCHEMA orvex_mat; CREATE SCHEMA orvex_rh;\n")
        + sql + QString::fromStdString(orvex::test::pgDialectScript()) + QString::fromUtf8(kPgFunctions);
}

// Shared by both engines so that a statement text meets the same schema words on each. Only the
// function behind USER differs: a flat name on SQLite, a schema-qualified one on PostgreSQL.
void registerMiniDialect(Connection& conn, const QString& userFunction)
{
    for (const char* s : {"ORVEX", "ORVEX_FIS", "ORVEX_VEN", "ORVEX_FIN", "ORVEX_MAT", "ORVEX_RH"})
        conn.registerSchema(QLatin1String(s));
    conn.registerPseudoColumn(QStringLiteral("USER"), userFunction);
    conn.registerParameterless(QStringLiteral("ORVEX.PKG_ORVEX.GET_EMPRESA"));
}

} // namespace

// m_conn is opened from m_db, which works because m_db is declared first; for the same reason the
// connection is destroyed before the test database.
PgMiniHost::PgMiniHost(const MiniHostState& state)
    : m_conn(m_db.connect())
{
    orvex::test::pgExec(m_conn.get(), pgSchema().toStdString());
    // orvex.usuario() reads this setting without a fallback and would raise an error if it were
    // missing. The false keeps the value for the whole session instead of one transaction. The
    // name is copied once, so later changes to state.user do not reach the server.
    orvex::test::pgExec(m_conn.get(), "SELECT set_config('mini.usuario', '" + state.user.toStdString() + "', false)");
}

QString PgMiniHost::setting(const char* name) const
{
    // The true asks for NULL instead of an error when the setting is unknown, and PQgetvalue gives
    // a NULL as empty text.
    const std::string sql = std::string("SELECT current_setting('") + name + "', true)";
    // The deleter frees the result on every path; libpq accepts a null result both in PQclear and
    // in PQresultStatus, which then reports a fatal error, so a failed call ends in the empty
    // QString.
    std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(m_conn.get(), sql.c_str()), &PQclear);
    return PQresultStatus(r.get()) == PGRES_TUPLES_OK ? QString::fromUtf8(PQgetvalue(r.get(), 0, 0)) : QString();
}

// The names also become test name suffixes through BackendTestName, so they must be distinct and
// made of letters, digits or underscores only, as GoogleTest demands.
const char* BackendName(Backend backend) { return backend == Backend::SQLite ? "SQLite" : "PostgreSQL"; }

// For SQLite the cluster is not even looked up, so those tests run on a machine without
// PostgreSQL.
bool BackendAvailable(Backend backend) { return backend == Backend::SQLite || !orvex::test::pgClusterUri().isEmpty(); }

// OpenMiniHost keeps the address of state in the callbacks, which relies on state being declared
// before conn: it is built earlier and destroyed later.
MiniHostSession::MiniHostSession(const QString& alias)
    : conn(OpenMiniHost(state))
    , db(alias)
{
    db.SetHandle(conn.get());
}

MiniHostSession::MiniHostSession(Backend backend, const QString& alias)
    : db(alias)
{
    if (backend == Backend::SQLite) {
        conn = OpenMiniHost(state);
    } else {
        // The host comes first because the connection is built on its PGconn. PgMiniHost still
        // holds that PGconn, so pg has to outlive conn; the order of the members and the
        // destructor see to it.
        pg = std::make_unique<PgMiniHost>(state);
        conn = orvex::db::pg::Adopt(pg->native());
        registerMiniDialect(*conn, QStringLiteral("orvex.usuario"));
    }
    // Reached on both branches, and only once the dialect is registered, so no query under the
    // alias can meet a half-prepared connection.
    db.SetHandle(conn.get());
}

MiniHostSession::~MiniHostSession()
{
    // The database must let go of the handle before the connection is freed, as db itself is
    // destroyed only after this body and would otherwise still point to it. The members pg and
    // state go after that, when nothing uses them any more.
    db.SetHandle(nullptr);
    conn.reset();
}

std::unique_ptr<Connection> OpenMiniHost(MiniHostState& state)
{
    // An in-memory database belongs to its one connection and vanishes with it, so each call
    // starts from the fixture's rows, whatever earlier tests changed.
    auto conn = orvex::db::sqlite::Open(QStringLiteral(":memory:"));
    registerMiniDialect(*conn, QStringLiteral("orvex_user"));
    struct Fn {
        const char* name;
        int args;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    };
    // The argument count is part of how SQLite finds a function, so a call with another number of
    // arguments fails instead of reaching a callback that reads argv past its end.
    const Fn fns[] = {
        {"orvex_user", 0, fnUser},
        {"orvex__pkg_orvex__get_empresa", 0, fnGetEmpresa},
        {"orvex__pkg_orvex__set_empresa", 1, fnSetEmpresa},
        {"orvex__set_nls_parameters", 0, fnSetNls},
        {"orvex_set_role", 2, fnSetRole},
        {"orvex__permissao_empresa", 1, fnPermissao},
        {"orvex__pkg_erro__mensagem_erro", 1, fnMensagem},
        {"orvex_fis__pkg_inconsistencia_contabil__grava_inconsistencia", 0, fnGrava},
        {"orvex_fis__pkg_inconsistencia_contabil__zera_inconsistencia", 0, fnZera},
    };
    // &state is what stateOf reads back. The null pointers after the callback mean a plain scalar
    // function, not an aggregate, and no destructor, so SQLite never tries to free the state. The
    // functions are not flagged as deterministic, as their answers change with the state and some
    // have side effects.
    for (const Fn& f : fns)
        sqlite3_create_function_v2(orvex::db::sqlite::Handle(*conn), f.name, f.args, SQLITE_UTF8, &state, f.fn, nullptr,
                                   nullptr, nullptr);
    // The fixture's own SQL is plain SQLite: run it straight.
    conn->executeScript(QString::fromUtf8(kSchema));
    return conn;
}

// Empty parts are kept, so a text ending in a line break yields a last, empty line.
QStringList Lines(const QString& text) { return text.split(QLatin1Char('\n')); }

// Needs a session lent under the default alias. With the fixture's rows untouched the answer is 3.
int CountCompanies()
{
    Query q(QStringLiteral("Data_Base"));
    q.SQL().Add(QStringLiteral("select count(*) from orvex_fis.empresa"));
    q.Open();
    return q.Fields(0).AsInteger();
}

// Leaves the query at its end, so a second call gives an empty list unless the query is moved back
// or reopened first. A company row of code and state reads "1|SC".
QStringList ReadRows(Query& q)
{
    QStringList rows;
    while (!q.Eof()) {
        QStringList fields;
        // Null is tested before the text is taken, so that a null field can be told from an empty
        // one in the expected rows.
        for (int i = 0; i < q.FieldCount(); ++i)
            fields << (q.Fields(i).IsNull() ? QStringLiteral("<null>") : q.Fields(i).AsString());
        rows << fields.join(QLatin1Char('|'));
        q.Next();
    }
    return rows;
}

} // namespace orvex::db::test
