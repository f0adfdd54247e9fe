// The parser of the Oracle dialect as a pure function: statement text in,
// tree out, no database involved.

#include "platform/db/SqlParser.h"
#include "platform/db/Error.h"

#include <gtest/gtest.h>

using namespace orvex::db;

namespace {

// Gives statement texts to ParseOracle and checks what comes back: the tree as DescribeNode prints
// it, or the DatabaseError it throws. Two tables pair texts with their expected tree or error
// message, and a loop in the test body walks each of them. The nesting test goes into the nodes
// directly, because a printed tree of 40000 operators would be of no use. The last test needs no
// expected tree: it writes a tree back with WriteOracle, parses that text and compares the two
// trees.
QString describe(const char* text)
{
    const SqlTree tree = ParseOracle(QString::fromUtf8(text));
    return DescribeNode(tree, tree.root);
}

// A node prints as its kind with its children in parentheses, while keywords, operators, numbers
// and strings stand bare among them, in the case they were written. The expected trees therefore
// fix the order and number of children as well as the nesting, and a change to the shape of a node
// shows up here first.
TEST(SqlParser, ReadsTheStatementsOfTheDialectIntoATree)
{
    // In "a || b * c - - d" the Chain has five children: Name(a), ||, the Product, the first minus
    // as its operator, and Signed(- Name(d)), since the second minus is a sign. A two-word
    // operator such as "union all" is held by one SetOp. The ";" that ends a query leaves nothing
    // in the tree, whereas the ones inside a block, and the one after its END, are kept as
    // children.
    const struct {
        const char* oracle;
        const char* tree;
    } cases[] = {
        // select list, aliases, dotted names, a call with *, a parameter
        {"select a, t.b x, count(*) from orvex.t t where a = :p",
         "Query(Select(select SelectList(SelectItem(Name(a)) , SelectItem(Name(t . b) x) , "
         "SelectItem(Call(Name(count) ( * )))) From(from Source(Name(orvex . t) t)) "
         "Clause(where Compare(Name(a) = Parameter(:p)))))"},
        // ||, + and - at one level, left to right, below * and /; signs in a run
        {"select a || b * c - - d from dual",
         "Query(Select(select SelectList(SelectItem(Chain(Name(a) || Product(Name(b) * Name(c)) - Signed(- "
         "Name(d))))) From(from Source(Name(dual)))))"},
        // conditions: NOT, AND over OR in parentheses, LIKE, BETWEEN, IN a query, IS NOT NULL
        {"select 1 from t where not a = 1 and (b like 'x%' or c not between 1 and 2) and d in (select e from u) "
         "and f is not null",
         "Query(Select(select SelectList(SelectItem(1)) From(from Source(Name(t))) Clause(where Logic(Not(not "
         "Compare(Name(a) = 1)) and Paren(( Logic(Like(Name(b) like 'x%') or Predicate(Name(c) not between 1 and 2)) "
         ")) and Predicate(Name(d) in Paren(( Query(Select(select SelectList(SelectItem(Name(e))) From(from "
         "Source(Name(u))))) ))) and Predicate(Name(f) is not null)))))"},
        // the outer-join mark
        {"select a.x from a, b where a.id = b.id(+)",
         "Query(Select(select SelectList(SelectItem(Name(a . x))) From(from Source(Name(a)) , Source(Name(b))) "
         "Clause(where Compare(Name(a . id) = OuterMark(Name(b . id) ( + ))))))"},
        // decode, a window, CASE
        {"select decode(a, 1, 'x', 'y') d, sum(v) over (partition by a order by b desc nulls first), "
         "case when a = 1 then 'x' else 'y' end from t",
         "Query(Select(select SelectList(SelectItem(Call(Name(decode) ( Name(a) , 1 , 'x' , 'y' )) d) , "
         "SelectItem(Call(Name(sum) ( Name(v) ) Over(over ( partition by Name(a) OrderBy(order by "
         "OrderItem(Name(b) desc nulls first)) )))) , SelectItem(Case(case when Compare(Name(a) = 1) then 'x' else "
         "'y' end))) From(from Source(Name(t)))))"},
        // set operations and the ORDER BY of the whole
        {"select a from t minus select a from u union all select 1 from dual order by 1",
         "Query(Select(select SelectList(SelectItem(Name(a))) From(from Source(Name(t)))) SetOp(minus) "
         "Select(select SelectList(SelectItem(Name(a))) From(from Source(Name(u)))) SetOp(union all) "
         "Select(select SelectList(SelectItem(1)) From(from Source(Name(dual)))) OrderBy(order by OrderItem(1)))"},
        // joins and a named subquery in FROM
        {"select * from t left outer join u on t.a = u.a join (select 1 x from dual) v on 1 = 1",
         "Query(Select(select SelectList(SelectItem(*)) From(from Source(Name(t)) Join(left outer join "
         "Source(Name(u)) on Compare(Name(t . a) = Name(u . a))) Join(join Source(Paren(( "
         "Query(Select(select SelectList(SelectItem(1 x)) From(from Source(Name(dual))))) )) v) on Compare(1 = "
         "1)))))"},
        // an anonymous block: a call, a command, a call without parentheses
        {"BEGIN ORVEX.PKG.SET_EMPRESA(:e); DELETE ORVEX.T WHERE A = 1; ORVEX.ZERA; END;",
         "Block(BEGIN ProcedureCall(Call(Name(ORVEX . PKG . SET_EMPRESA) ( Parameter(:e) ))) ; Delete(DELETE "
         "Name(ORVEX . T) Clause(WHERE Compare(Name(A) = 1))) ; ProcedureCall(Name(ORVEX . ZERA)) ; END ;)"},
        // DML
        {"update t x set a = 1, b = (select 2 from dual) where c = 3",
         "Update(update Name(t) x set Assignment(Name(a) = 1) , Assignment(Name(b) = Paren(( "
         "Query(Select(select SelectList(SelectItem(2)) From(from Source(Name(dual))))) ))) Clause(where "
         "Compare(Name(c) = 3)))"},
        {"insert into orvex.t (a, b) values (1, 'x')",
         "Insert(insert into Name(orvex . t) Paren(( Name(a) , Name(b) )) Values(values Paren(( 1 , 'x' ))))"},
        {"insert into t select * from u",
         "Insert(insert into Name(t) Query(Select(select SelectList(SelectItem(*)) "
         "From(from Source(Name(u))))))"},
        // SET ROLE and a statement read as tokens
        {"SET ROLE r IDENTIFIED BY p", "SetRole(SET ROLE r IDENTIFIED BY p)"},
        {"lock table orvex.t in exclusive mode",
         "Other(Name(lock) Name(table) Name(orvex . t) Name(in) Name(exclusive) Name(mode))"},
        // calls read with AS and FROM inside, and a trailing ";"
        {"select cast(a as number(10, 2)), extract(year from d) from t;",
         "Query(Select(select SelectList(SelectItem(Call(Name(cast) ( Name(a) as Call(Name(number) ( 10 , 2 )) ))) "
         ", SelectItem(Call(Name(extract) ( Name(year) from Name(d) )))) From(from Source(Name(t)))))"},
    };
    // Both sides are compared as std::string, which gtest prints as readable text when they
    // differ. EXPECT_EQ lets the loop go on, so one run reports each case that fails, with its
    // statement.
    for (const auto& c : cases)
        EXPECT_EQ(describe(c.oracle).toStdString(), std::string(c.tree)) << c.oracle;
}

// Passing here means landing in the catch. Only DatabaseError is caught, so an exception of
// another type ends the test as a failure instead of counting as a refusal.
TEST(SqlParser, RefusesWhatItCannotReadWithTheServersCodes)
{
    // The error belongs to the place where reading stops, which may lie after the mistake. In
    // "select 1 frm dual" the word frm is taken as the alias of 1, as x is in "select 1 x", so the
    // message names "dual". Input that ends too early is told apart from a wrong word: "select a
    // from" reports incomplete input, "select from dual" a syntax error near "from".
    const struct {
        const char* oracle;
        const char* message; // the start of it
    } cases[] = {
        {"select (1 from dual", "ORA-00907: missing right parenthesis"},
        {"select 1) from dual", "ORA-00933: SQL command not properly ended"},
        {"select a || from t", "ORA-00936: missing expression"},
        {"select a from t where", "ORA-00900: invalid SQL statement (incomplete input)"},
        {"select from dual", "ORA-00900: invalid SQL statement (near \"from\": syntax error)"},
        {"select case when a = 1 then 2 from t", "ORA-00905: missing keyword"},
        {"select 1 frm dual", "ORA-00900: invalid SQL statement (near \"dual\": syntax error)"},
        {"select a from", "ORA-00900: invalid SQL statement (incomplete input)"},
        {"pragma writable_schema = 1", "ORA-00900: invalid SQL statement"},
        {"", "ORA-00900: invalid SQL statement"},
        {"select 1 from dual; drop table t", "ORA-00911: invalid character"},
        {"select 7 % 2 from dual", "ORA-00911: invalid character (%)"},
        {"select ?5 from dual", "ORA-01008: not all variables bound (?)"},
        {"select x'41' from dual", "ORA-00933: SQL command not properly ended (x'41')"},
        {"begin orvex.x;", "ORA-06550: PLS-00103: Encountered the symbol \"end-of-file\""},
        {"begin orvex.x end;", "ORA-06550: PLS-00103: Encountered the symbol \"END\""},
        {"begin x := 1; end;", "ORA-06550: PLS-00103: Encountered the symbol \":=\""},
        {"begin select 1 from dual; end;", "ORA-06550: PLS-00428"},
        {"BEGIN OSA(/EGIN OSA(/emp); END;emp); END;", "ORA-00911: invalid character"},
        {"set role", "ORA-01919: role does not exist"},
        {"set role r identified", "ORA-00933: SQL command not properly ended"},
    };
    for (const auto& c : cases) {
        try {
            // The tree is kept in a variable so that the failure below can show how the text was
            // read.
            const SqlTree tree = ParseOracle(QString::fromUtf8(c.oracle));
            // ADD_FAILURE records the failure without leaving the test, so the remaining texts are
            // still tried.
            ADD_FAILURE() << c.oracle << " was read as " << DescribeNode(tree, tree.root).toStdString();
        } catch (const DatabaseError& e) {
            // Only the beginning has to match: an entry may stop at the code, as "ORA-06550:
            // PLS-00428" does, and leave the wording after it open.
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.message)))
                << c.oracle << " gave " << e.message().toStdString();
        }
    }
}

// Nesting is read up to a limit and refused past it; runs of operators and
// signs are one level however long.
TEST(SqlParser, LimitsNestingButNotRunsOfOperators)
{
    // Puts depth pairs of parentheses around a 1: nested(2) gives "select ((1)) from dual".
    const auto nested = [](int depth) {
        return QStringLiteral("select ") + QStringLiteral("(").repeated(depth) + QStringLiteral("1")
            + QStringLiteral(")").repeated(depth) + QStringLiteral(" from dual");
    };
    // The limit is pinned from both sides: MaxSqlNesting - 1 parentheses are read here, and one
    // pair more is refused by the first text of the loop below. Moving the boundary by one level
    // in either direction breaks one of the two checks.
    EXPECT_NO_THROW(ParseOracle(nested(MaxSqlNesting - 1)));
    // At 40000 levels the refusal has to come on the way down, before the input is used up; a
    // recursive reader that went to the bottom first could run out of stack. The CASE text shows
    // that the limit counts nested expressions of other kinds, not parentheses alone.
    for (const QString& deep :
         {nested(MaxSqlNesting), nested(40000),
          QStringLiteral("select ") + QStringLiteral("case when 1 = 1 then ").repeated(40000) + QStringLiteral("1")
              + QStringLiteral(" end").repeated(40000) + QStringLiteral(" from dual")}) {
        try {
            ParseOracle(deep);
            ADD_FAILURE() << "nesting past the limit was read";
        } catch (const DatabaseError& e) {
            // The whole message is compared, so that a refusal for some other reason, such as a
            // missing parenthesis, does not pass for the nesting limit.
            EXPECT_EQ(e.message(), QStringLiteral("ORA-00900: invalid SQL statement (expression nested too deeply)"));
        }
    }
    // 40000 signs are far past MaxSqlNesting, so this text can be read only if a run of signs does
    // not add a level for each sign.
    const SqlTree signs =
        ParseOracle(QStringLiteral("select ") + QStringLiteral("- ").repeated(40000) + QStringLiteral("1 from dual"));
    // The path goes from the Query to its Select, past the keyword "select" at index 0 to the
    // SelectList at index 1, then to the first SelectItem and its expression. The reference points
    // into signs, which has to stay alive while it is used.
    const Node& item = signs.root.children[0].children[1].children[0].children[0];
    EXPECT_EQ(item.kind, NodeKind::Signed);
    // 40000 signs and the one operand they stand before, side by side in a single node.
    EXPECT_EQ(item.children.size(), 40001u);
    const SqlTree sums =
        ParseOracle(QStringLiteral("select 1") + QStringLiteral(" + 1").repeated(40000) + QStringLiteral(" from dual"));
    // Same path as for the signs, since both texts select a single expression.
    const Node& chain = sums.root.children[0].children[1].children[0].children[0];
    EXPECT_EQ(chain.kind, NodeKind::Chain);
    // One 1 followed by 40000 times "+ 1" makes 40001 operands and 40000 operators, and the Chain
    // holds them all as direct children.
    EXPECT_EQ(chain.children.size(), 80001u);
}

// Written back leaf by leaf from the tree and read again, a statement gives
// the same tree: no token is lost, moved or read two ways.
TEST(SqlParser, TreeWrittenBackReadsAsTheSameTree)
{
    // The texts bring in what is easily lost on the way back: comments, doubled quotes inside a
    // string, quoted names with a blank, the (+) mark, an N'...' string, the operator ^= and a
    // name after the END of a block.
    for (const char* text : {
             "select a.x, -b, c || 'd' /* note */ from a, b -- end\n where a.id = b.id(+) order by 1 desc",
             "SELECT * FROM (\n/*PRG #347*/ select 'Tipo ''A''' \"Nome Fantasia\" from t\n) x",
             "select count(distinct a) over (partition by b order by c rows between unbounded preceding and current "
             "row) from t group by a, b having count(*) > 1",
             "with w as (select 1 n from dual) select n from w where exists (select 1 from dual) for update nowait",
             "BEGIN ORVEX.PKG.A(:x, :y); NULL; UPDATE T SET A = :x WHERE B IN (1, 2); END Bloco;",
             "delete from orvex.t t where t.a = N'x' and b ^= ''",
             "create table nova (n number(10, 2), t varchar2(20))",
         }) {
        const SqlTree tree = ParseOracle(QString::fromUtf8(text));
        const QString written = WriteOracle(tree, tree.root);
        const SqlTree again = ParseOracle(written);
        // The trees are compared rather than the texts, so the written text is free to differ from
        // the first in its layout. On failure the message shows both texts and both trees, which
        // tells a fault in writing from one in reading.
        EXPECT_TRUE(SameShape(tree, tree.root, again, again.root))
            << text << "\nwritten " << written.toStdString() << "\nfirst  "
            << DescribeNode(tree, tree.root).toStdString() << "\nsecond "
            << DescribeNode(again, again.root).toStdString();
    }
}

} // namespace
