// The translator as a pure function: Oracle-dialect text in, SQLite text
// and parameter map out, no database involved.

#include "MiniHost.h"

#include "platform/db/Error.h"
#include "platform/db/SqlParser.h"
#include "platform/db/Tokenizer.h"
#include "platform/db/Translator.h"
#include "platform/db/postgresql/PostgresEngine.h"
#include "platform/db/sqlite/SqliteEngine.h"

#include <gtest/gtest.h>

using namespace orvex::db;

namespace {

Dialect HostDialect()
{
    Dialect d;
    d.schemas = {QStringLiteral("orvex"), QStringLiteral("orvex_fis")};
    d.pseudoColumns.insert(QStringLiteral("user"), QStringLiteral("orvex_user"));
    d.parameterless.insert(QStringLiteral("orvex.pkg_orvex.get_empresa"));
    return d;
}

TEST(Translator, RewritesTheOracleDialect)
{
    const struct {
        const char* oracle;
        const char* sqlite;
    } cases[] = {
        // schema words flattened, unquoted names in capitals, DELETE without FROM
        {"delete orvex.orvex_session where name like '*BDE*%'",
         "DELETE FROM orvex__orvex_session WHERE NAME LIKE '*BDE*%'"},
        {"select c.caracter from orvex.clausula_in c", "SELECT C.CARACTER FROM orvex__clausula_in C"},
        {"select x from outro.tabela", "SELECT X FROM OUTRO.TABELA"},
        // package function without parentheses, pseudo-column, sysdate
        {"select ORVEX.PKG_ORVEX.Get_Empresa EMPRESA from dual",
         "SELECT orvex__pkg_orvex__get_empresa() EMPRESA FROM DUAL"},
        {"select orvex.pkg_orvex.get_empresa() e from dual", "SELECT orvex__pkg_orvex__get_empresa() E FROM DUAL"},
        {"select TRIM(USER), t.user, \"USER\" from t",
         "SELECT TRIM(orvex_user()) AS \"TRIM(USER)\", T.USER, \"USER\" FROM T"},
        {"SELECT SYSDATE Data FROM DUAL", "SELECT orvex_sysdate() DATA FROM DUAL"},
        // a pseudo-column selected as it stands keeps the server's column name
        {"select user, sysdate from dual", "SELECT orvex_user() AS \"USER\", orvex_sysdate() AS \"SYSDATE\" FROM DUAL"},
        {"select distinct a, User from t", "SELECT DISTINCT A, orvex_user() AS \"USER\" FROM T"},
        {"select case when a = 1 then 'x' end, sysdate, (select user from dual) u from t",
         "SELECT CASE WHEN A = 1 THEN 'x' END AS \"CASEWHENA=1THEN'X'END\", orvex_sysdate() AS \"SYSDATE\", "
         "(SELECT orvex_user() AS \"USER\" FROM DUAL) U FROM T"},
        {"select user as u, user || 'x', decode(a, user, 1) from t where b in (a, user) group by a, user order by a, "
         "sysdate",
         "SELECT orvex_user() AS U, orvex_concat(orvex_user() , 'x') AS \"USER||'X'\", DECODE(A, orvex_user(), 1) AS "
         "\"DECODE(A,USER,1)\" "
         "FROM T WHERE B IN (A, orvex_user()) "
         "GROUP BY A, orvex_user() ORDER BY A NULLS LAST, orvex_sysdate() NULLS LAST"},
        {"update t set a = user, b = sysdate", "UPDATE T SET A = orvex_user(), B = orvex_sysdate()"},
        // named parameters: one slot per name, whatever its case
        {"select :a, :B, :A, :1 from dual", "SELECT ? AS \":A\", ? AS \":B\", ? AS \":A\", ? AS \":1\" FROM DUAL"},
        // anonymous blocks: one statement per call, calls without arguments get ()
        {"BEGIN ORVEX.SET_NLS_PARAMETERS; END;", "SELECT orvex__set_nls_parameters()"},
        {"BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(:empresa); END;", "SELECT orvex__pkg_orvex__set_empresa(?)"},
        {"BEGIN  ORVEX_FIS.PKG_X.zera;  DELETE ORVEX_FIS.TABELA;END;",
         "SELECT orvex_fis__pkg_x__zera();\nDELETE FROM orvex_fis__tabela"},
        {"begin null; end;", "SELECT NULL"},
        // SET ROLE: the password bound (see SetRoleBindsThePassword)
        {"SET ROLE ORVEX_USER IDENTIFIED BY segredo", "SELECT orvex_set_role('ORVEX_USER', ?)"},
        {"SET ROLE \"it's\"", "SELECT orvex_set_role('it''s', NULL)"},
        // || with NULL as empty text, over SQLite's own operands
        {"select a||' '||b.c x from t", "SELECT orvex_concat(A,' ',B.C) X FROM T"},
        {"select '('||to_char(n,'09')||')' from t",
         "SELECT orvex_concat('(',TO_CHAR(N,'09'),')') AS \"'('||TO_CHAR(N,'09')||')'\" FROM T"},
        {"select (a)||case when 1=1 then 'a' end from t",
         "SELECT orvex_concat((A),CASE WHEN 1=1 THEN 'a' END) AS \"(A)||CASEWHEN1=1THEN'A'END\" FROM T"},
        // decimal division, empty text as NULL, ^=, nvl, MINUS
        {"select a / b from t where x ^= ''", "SELECT A * 1.0 / B AS \"A/B\" FROM T WHERE X <> NULL"},
        {"select nvl(a, 0) from t minus select 1 from t",
         "SELECT coalesce(A, 0) AS \"NVL(A,0)\" FROM T EXCEPT SELECT 1 FROM T"},
        // NULL order as on the server, window ORDER BY included
        {"select a from t order by a, b desc", "SELECT A FROM T ORDER BY A NULLS LAST, B DESC NULLS FIRST"},
        {"select count(*)over(partition by a order by a) from t",
         "SELECT COUNT(*)OVER(PARTITION BY A ORDER BY A NULLS LAST) AS \"COUNT(*)OVER(PARTITIONBYAORDERBYA)\" FROM T"},
        {"select a from t order by a nulls first", "SELECT A FROM T ORDER BY A NULLS FIRST"},
        // comments and markers travel with the text; strings and quoted names untouched
        {"SELECT * FROM (\n/*PRG #347*/ select 'Tipo ''A''' \"Nome Fantasia\" from t\n)\n/* Clausula WHERE */\n-- "
         "fim\nx",
         "SELECT * FROM (\n/*PRG #347*/ SELECT 'Tipo ''A''' \"Nome Fantasia\" FROM T\n)\n/* Clausula WHERE */\n/* "
         "fim*/\nX"},
        {"select 1 from dual;", "SELECT 1 FROM DUAL"},
        // ||, + and - share one precedence, left to right, below * and /
        {"select a || b * c x from t", "SELECT orvex_concat(A , B * C) X FROM T"},
        {"select a - b || c + d x from t", "SELECT orvex_add(orvex_concat(orvex_sub(A , B) , C) , D) X FROM T"},
        {"select -a + -(b) x from t", "SELECT orvex_add(-A , -(B)) X FROM T"},
        {"select x from t where d > sysdate - 30", "SELECT X FROM T WHERE D > orvex_sub(orvex_sysdate() , 30)"},
        {"select sum(a) over (order by b) - 1 x from t",
         "SELECT orvex_sub(SUM(A) OVER (ORDER BY B NULLS LAST) , 1) X FROM T"},
        {"select x from t where a in (-1, - 2)", "SELECT X FROM T WHERE A IN (-1, - 2)"},
        // N'...' is a text like any other
        {"select N'abc' x, n'' y from t", "SELECT 'abc' X, NULL Y FROM T"},
        // a text compared with a column: checked where the column holds numbers
        {"select x from t where a = 'abc' and 'b' <> t.c and d = '12' and e = :p",
         "SELECT X FROM T WHERE CASE WHEN orvex_number_text(A, 'abc') THEN A = 'abc' END "
         "AND CASE WHEN orvex_number_text(T.C, 'b') THEN 'b' <> T.C END AND D = '12' AND E = ?"},
        {"update t set a = 'x', b = (select 1 from u where c = 'y') where d = 'z'",
         "UPDATE T SET A = 'x', B = (SELECT 1 FROM U WHERE CASE WHEN orvex_number_text(C, 'y') THEN C = 'y' END) "
         "WHERE CASE WHEN orvex_number_text(D, 'z') THEN D = 'z' END"},
        // old-style outer joins: the marked table LEFT JOINed on its conditions
        {"select a.x from a, b, c where a.id = b.id(+) and b.k(+) = 'z' and c.id = a.id",
         "SELECT A.X FROM A JOIN C ON 1 = 1 LEFT JOIN B ON A.ID = B.ID AND CASE WHEN orvex_number_text(B.K, 'z') "
         "THEN B.K = 'z' END WHERE C.ID = A.ID"},
        {"select * from a x, b where b.id(+) = x.id", "SELECT * FROM A X LEFT JOIN B ON B.ID = X.ID"},
    };
    const Dialect d = HostDialect();
    for (const auto& c : cases) {
        const Translation t = TranslateOracle(QString::fromUtf8(c.oracle), d, SqliteEngine);
        EXPECT_EQ(t.text(), QString::fromUtf8(c.sqlite)) << c.oracle;
    }
}

TEST(Translator, SetRoleBindsThePasswordInsteadOfWritingIt)
{
    const struct {
        const char* oracle;
        const char* password; // nullptr: none given
    } cases[] = {
        {"SET ROLE ORVEX_USER IDENTIFIED BY segredo", "segredo"},
        {"set role orvex_user identified by \"it's 'x'\"", "it's 'x'"},
        {"SET ROLE ORVEX_USER IDENTIFIED BY \"?1\"", "?1"},
        {"SET ROLE ORVEX_USER", nullptr},
    };
    for (const auto& c : cases) {
        const Translation t = TranslateOracle(QString::fromUtf8(c.oracle), HostDialect(), SqliteEngine);
        ASSERT_EQ(t.statements.size(), 1u) << c.oracle;
        EXPECT_TRUE(t.parameters.isEmpty()) << c.oracle;
        if (!c.password) {
            EXPECT_TRUE(t.statements[0].boundTexts.isEmpty()) << c.oracle;
            EXPECT_FALSE(t.carriesBoundTexts()) << c.oracle;
            continue;
        }
        EXPECT_EQ(t.statements[0].boundTexts, QStringList{QString::fromUtf8(c.password)}) << c.oracle;
        EXPECT_TRUE(t.carriesBoundTexts()) << c.oracle;
        EXPECT_FALSE(t.text().contains(QStringLiteral("segredo")) || t.text().contains(QStringLiteral("it's")))
            << t.text().toStdString();
    }
}

TEST(Translator, MapsParametersAcrossTheStatementsOfABlock)
{
    const Translation t = TranslateOracle(QStringLiteral("BEGIN ORVEX.A(:x, :Y); ORVEX.B(:y); ORVEX.C(:z, :X); END;"),
                                          HostDialect(), SqliteEngine);
    EXPECT_EQ(t.parameters, (QStringList{QStringLiteral("x"), QStringLiteral("Y"), QStringLiteral("z")}));
    ASSERT_EQ(t.statements.size(), 3u);
    EXPECT_EQ(t.statements[0].parameterOfSlot, (std::vector<int>{0, 1}));
    EXPECT_EQ(t.statements[1].parameterOfSlot, (std::vector<int>{1}));
    EXPECT_EQ(t.statements[2].sql, QStringLiteral("SELECT orvex__c(?, ?)"));
    EXPECT_EQ(t.statements[2].parameterOfSlot, (std::vector<int>{2, 0}));
    EXPECT_FALSE(t.returnsRows);
    EXPECT_TRUE(TranslateOracle(QStringLiteral("  (select 1 from dual)"), HostDialect(), SqliteEngine).returnsRows);
    // Every occurrence is a slot of its own, pointing at its name.
    const Translation again =
        TranslateOracle(QStringLiteral("select :a, :B, :A from dual"), HostDialect(), SqliteEngine);
    EXPECT_EQ(again.parameters, (QStringList{QStringLiteral("a"), QStringLiteral("B")}));
    EXPECT_EQ(again.statements[0].parameterOfSlot, (std::vector<int>{0, 1, 0}));
}

TEST(Translator, RefusesWhatItCannotRead)
{
    const struct {
        const char* oracle;
        int code;
    } cases[] = {
        {"select 'x from dual", 1756},
        {"select \"x from dual", 1740},
        {"select \"\" from dual", 1741},
        {"select 1 /* sem fim", 1742},
        {"select (1 from dual", 907},
        {"select 1) from dual", 933},
        {"select 1 from dual; drop table t", 911},
        {"", 900},
        {" -- nada", 900},
        {"begin orvex.x;", 6550},
        {"begin orvex.x end;", 6550},
        {"begin select 1 from dual; end;", 6550},
        {"BEGIN OSA(/EGIN OSA(/emp); END;emp); END;", 911},
        {"set role", 1919},
        {"set role r identified", 933},
        {"select a || from t", 936},
        {"select || b from t", 936},
        // names glued to strings and SQLite's own placeholders, names and operators
        {"select x'' from dual", 933},
        {"select X'41' from dual", 933},
        {"select q'[a]' from dual", 933},
        {"select ?5 from dual", 1008},
        {"select @x from dual", 1008},
        {"select $y from dual", 1008},
        {"select [x] from dual", 911},
        {"select `x` from dual", 911},
        {"select 7 % 2 from dual", 911},
        {"select 1 | 2 from dual", 911},
        // what the parser cannot read
        {"select a//b x from t", 936},
        {"select a from t order by case when a = 1 then 2", 905},
        // outer-join marks it cannot place
        {"select a.x from a, b where a.id(+) = b.id(+)", 1468},
        {"select a.x from a, b where a.id(+) = 1 and b.id(+) = 2", 1416},
        {"select a.x from a join b on 1 = 1 where a.id = b.id(+)", 25156},
        {"select a.x from a, b where a.id = c.id(+)", 904},
        {"select a.x from a, b where a.id = id(+)", 918},
        {"select b.id(+) from b", 933},
    };
    for (const auto& c : cases) {
        try {
            TranslateOracle(QString::fromUtf8(c.oracle), HostDialect(), SqliteEngine);
            ADD_FAILURE() << c.oracle << " was accepted";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.oraCode(), c.code) << c.oracle << ": " << e.what();
        }
    }
}

TEST(Translator, RefusesANulAnywhereInTheText)
{
    // SQLite would read up to the NUL only: "delete from t" alone.
    for (const char* text :
         {"delete from t<NUL> where 1 = 0", "select '<NUL>' from dual", "select 1 from dual -- <NUL>"}) {
        const QString withNul = QString::fromUtf8(text).replace(QStringLiteral("<NUL>"), QString(QChar(0)));
        try {
            TranslateOracle(withNul, HostDialect(), SqliteEngine);
            ADD_FAILURE() << text << " was accepted";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.oraCode(), 911) << e.what();
        }
    }
}

// Runs of operators and signs tens of thousands long are one level of the
// tree; nesting is read up to its limit (past it, see SqlParserTest).
TEST(Translator, ReadsLongRunsOfOperatorsAndNestingUpToItsLimit)
{
    const int run = 40000;
    const int depth = MaxSqlNesting - 2;
    const QString signs = QStringLiteral("- ").repeated(run);
    const Translation minus = TranslateOracle(QStringLiteral("select 'a' || ") + signs + QStringLiteral("1 from dual"),
                                              HostDialect(), SqliteEngine);
    EXPECT_TRUE(minus.text().startsWith(QStringLiteral("SELECT orvex_concat('a' , - - -")));
    const Translation sums = TranslateOracle(QStringLiteral("select 1") + QStringLiteral(" + 1").repeated(run)
                                                 + QStringLiteral(" from dual"),
                                             HostDialect(), SqliteEngine);
    EXPECT_TRUE(sums.text().startsWith(QStringLiteral("SELECT orvex_add(orvex_add(")));
    const Translation parens =
        TranslateOracle(QStringLiteral("select ") + QStringLiteral("(").repeated(depth) + QStringLiteral("1")
                            + QStringLiteral(")").repeated(depth) + QStringLiteral(" || 'x' from dual"),
                        HostDialect(), SqliteEngine);
    EXPECT_TRUE(parens.text().startsWith(QStringLiteral("SELECT orvex_concat((((")));
    const Translation cases = TranslateOracle(
        QStringLiteral("select ") + QStringLiteral("case when 1 = 1 then ").repeated(depth) + QStringLiteral("1")
            + QStringLiteral(" end").repeated(depth) + QStringLiteral(" - 1 from dual"),
        HostDialect(), SqliteEngine);
    EXPECT_TRUE(cases.text().startsWith(QStringLiteral("SELECT orvex_sub(CASE WHEN")));
    // On PostgreSQL each + is a call of its own: as deep as nesting may go.
    EXPECT_THROW(TranslateOracle(QStringLiteral("select 1") + QStringLiteral(" + 1").repeated(MaxSqlNesting + 1)
                                     + QStringLiteral(" from dual"),
                                 HostDialect(), PostgresEngine),
                 DatabaseError);
}

// What the PostgreSQL output writes for the constructs that differ; the
// rows they give are checked on the test cluster (OracleSemanticsTest).
TEST(Translator, WritesTheDialectInPostgresTerms)
{
    const struct {
        const char* oracle;
        const char* postgres;
    } cases[] = {
        // a subquery in FROM gets a name unless it has one
        {"select * from (select 1 from dual), (select 2 from dual) b, t join (select 3 from dual) on 1 = 1",
         "SELECT * FROM (SELECT 1 AS \"1\") orvex_from1, (SELECT 2 AS \"2\") B, T JOIN (SELECT 3 AS \"3\") orvex_from2 "
         "ON 1 = 1"},
        // an unnamed expression column gets the server's name (PostgreSQL
        // would call it count or ?column?)
        {"select count(*), a, 1 + b, :p from t",
         "SELECT COUNT(*) AS \"COUNT(*)\", A, orvex.ora_add(1, B) AS \"1+B\", "
         "$1 AS \":P\" FROM T"},
        // PostgreSQL converts a text compared with a number column itself
        {"select x from t where a = 'abc'", "SELECT X FROM T WHERE A = 'abc'"},
        // NULL matches NULL in decode; after a text result a number is its text
        {"select decode(a, null, 'n', 1, b) d from t",
         "SELECT CASE WHEN (A) IS NOT DISTINCT FROM (NULL) THEN 'n' WHEN (A) IS NOT DISTINCT FROM (1) THEN "
         "orvex.ora_text(B) END D FROM T"},
        // number masks: group and decimal fixed, Oracle's overflow; date masks as written
        {"select to_char(n, 'FM9G990D00') a, to_char(d, 'MM/YYYY') b from t",
         "SELECT regexp_replace(to_char(CAST(N AS numeric), 'FM9,990.00'), '^.*#.*$', '#########') A, "
         "TO_CHAR(D, 'MM/YYYY') B FROM T"},
        // + and - by the operands' types; texts of values for || and LIKE
        {"select a + b - 1 x from t where c || 'x' like :p and trunc(d) = d - 1",
         "SELECT orvex.ora_sub(orvex.ora_add(A, B), 1) X FROM T WHERE orvex.ora_text(nullif(concat(orvex.ora_text(C), "
         "'x'), '')) LIKE $1 AND orvex.ora_trunc(D) = orvex.ora_sub(D, 1)"},
        {"select to_number(s) n, substr(s, -2) e from t",
         "SELECT CAST(nullif(btrim(translate(CAST(S AS text), ',', '.')), '') AS numeric) N, "
         "orvex.ora_substr(S, -2) E FROM T"},
    };
    for (const auto& c : cases) {
        const Translation tr = TranslateOracle(QString::fromUtf8(c.oracle), HostDialect(), PostgresEngine);
        EXPECT_EQ(tr.text().toStdString(), std::string(c.postgres)) << c.oracle;
    }
    // Digits among letters no mask has: refused before anything runs.
    EXPECT_THROW(TranslateOracle(QStringLiteral("select to_char(1, 'XX9') from t"), HostDialect(), PostgresEngine),
                 DatabaseError);
}

// The rows of a session object are the session's settings on PostgreSQL:
// an INSERT or DELETE is a call that writes nothing; other tables, and an
// INSERT without its column list, stay statements.
TEST(Translator, WritesSessionRowsAsCallsOnPostgres)
{
    Dialect d = HostDialect();
    d.sessionObjects.insert(QStringLiteral("orvex.clausula_in"));
    const struct {
        const char* oracle;
        const char* postgres;
    } cases[] = {
        {"insert into orvex.clausula_in (chave, numero) values (:c, :n)",
         "SELECT FROM orvex.inserir_linhas_sessao('orvex.clausula_in', (SELECT "
         "coalesce(jsonb_agg(to_jsonb(orvex_linha)), "
         "'[]') FROM ( VALUES ($1, $2)) AS orvex_linha (CHAVE, NUMERO)))"},
        {"insert into orvex.clausula_in (chave, numero) select 1, n from t",
         "SELECT FROM orvex.inserir_linhas_sessao('orvex.clausula_in', (SELECT "
         "coalesce(jsonb_agg(to_jsonb(orvex_linha)), "
         "'[]') FROM ( SELECT 1 AS \"1\", N FROM T) AS orvex_linha (CHAVE, NUMERO)))"},
        {"delete orvex.clausula_in where chave = :c",
         "SELECT FROM orvex.apagar_linhas_sessao('orvex.clausula_in', (SELECT "
         "coalesce(jsonb_agg(to_jsonb(orvex_linha)), "
         "'[]') FROM (SELECT * FROM orvex.clausula_in WHERE CHAVE = $1) AS orvex_linha))"},
        {"delete from ORVEX.Clausula_In c",
         "SELECT FROM orvex.apagar_linhas_sessao('orvex.clausula_in', (SELECT "
         "coalesce(jsonb_agg(to_jsonb(orvex_linha)), '[]') FROM (SELECT * FROM "
         "orvex.clausula_in C) AS orvex_linha))"},
        {"insert into orvex.clausula_in values (1, 2, null, null)",
         "INSERT INTO orvex.clausula_in VALUES (1, 2, NULL, NULL)"},
        {"delete orvex.outra where chave = 1", "DELETE FROM orvex.outra WHERE CHAVE = 1"},
    };
    for (const auto& c : cases) {
        const Translation tr = TranslateOracle(QString::fromUtf8(c.oracle), d, PostgresEngine);
        EXPECT_EQ(tr.text().toStdString(), std::string(c.postgres)) << c.oracle;
        EXPECT_FALSE(tr.returnsRows) << c.oracle;
    }
}

TEST(Tokenizer, CoversTheTextAndKnowsItsTokens)
{
    const QString text = QStringLiteral("select n'ação', :p1, a.\"B c\" || 1.5e3 -- x\n/* y */ <> .5");
    const std::vector<Token> tokens = Tokenize(text);
    QString rebuilt;
    int at = 0;
    for (const Token& t : tokens) {
        EXPECT_EQ(t.begin, at);
        at += t.length;
        rebuilt += TokenText(text, t);
    }
    EXPECT_EQ(rebuilt, text);
    std::vector<TokenKind> kinds;
    for (const Token& t : tokens)
        if (t.kind != TokenKind::Space)
            kinds.push_back(t.kind);
    const std::vector<TokenKind> expected{
        TokenKind::Word,    TokenKind::String,  TokenKind::Punct,      TokenKind::Parameter, TokenKind::Punct,
        TokenKind::Word,    TokenKind::Punct,   TokenKind::QuotedName, TokenKind::Operator,  TokenKind::Number,
        TokenKind::Comment, TokenKind::Comment, TokenKind::Operator,   TokenKind::Number};
    EXPECT_EQ(kinds, expected);
    EXPECT_EQ(TokenValue(text, tokens[2]), QStringLiteral("ação"));
}

} // namespace
