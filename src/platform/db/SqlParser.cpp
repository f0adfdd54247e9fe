/*
 * Turns the text of one Oracle statement, or of a BEGIN ... END block, into a tree of nodes over
 * its tokens by recursive descent, or throws a DatabaseError with an ORA code. ParseOracle drops
 * spaces and comments from the token positions, builds the tree and runs a Parser over it. The
 * parser checks characters and parentheses first, then picks a rule by the leading word; queries,
 * expressions and names call one another and share the position pos, the limit end and the nesting
 * depth. Statements without a rule of their own are kept as flat lists of names and tokens.
 */
#include "platform/db/SqlParser.h"

#include "platform/db/Error.h"

#include <algorithm>
#include <iterator>

namespace orvex::db {

namespace {

// Being noreturn, it lets methods such as queryBody() and primary() end in an error without a
// return value.
[[noreturn]] void fail(const QString& message) { throw DatabaseError(message); }

// Keywords match in any letter case, so select and SELECT are one word to the parser.
bool same(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool isOneOf(QStringView w, std::initializer_list<const char16_t*> words)
{
    return std::any_of(words.begin(), words.end(), [&](const char16_t* k) { return same(w, QStringView(k)); });
}

// Words that start, join or end clauses: never a name of their own.
bool isKeyword(QStringView w)
{
    // The test is made on plain words only: a quoted name is not looked up here, and a keyword can
    // still follow a "." or the word AS. Adding a word takes it away as a bare column, table or
    // alias name.
    return isOneOf(w,
                   {u"SELECT",  u"FROM",      u"WHERE", u"AND",    u"OR",        u"NOT",    u"IN",   u"IS",    u"LIKE",
                    u"BETWEEN", u"THEN",      u"ELSE",  u"WHEN",   u"AS",        u"ON",     u"JOIN", u"GROUP", u"ORDER",
                    u"BY",      u"HAVING",    u"UNION", u"ALL",    u"DISTINCT",  u"ESCAPE", u"CASE", u"END",   u"SET",
                    u"VALUES",  u"INTERSECT", u"MINUS", u"EXCEPT", u"PRIOR",     u"UNIQUE", u"INTO", u"USING", u"WITH",
                    u"OVER",    u"EXISTS",    u"ANY",   u"SOME",   u"PARTITION", u"INNER",  u"LEFT", u"RIGHT", u"FULL",
                    u"OUTER",   u"CROSS",     u"ASC",   u"DESC",   u"NULLS",     u"FIRST",  u"LAST", u"RETURN"});
}

// Words after a table or an expression that are no alias of it.
bool endsAlias(QStringView w)
{
    // The extra words may still name a column, but after a table they open a clause. In FROM t
    // START WITH ..., START taken as the alias of t would leave WITH as a syntax error. FETCH and
    // OFFSET have no rule in this grammar, so the error names them instead of hiding them as
    // aliases.
    return isKeyword(w) || isOneOf(w, {u"NATURAL", u"START", u"CONNECT", u"FOR", u"FETCH", u"OFFSET"});
}

// The server's statements only: SQLite's own (PRAGMA, ATTACH, VACUUM,
// REPLACE, EXPLAIN, ...) are no statements of the dialect.
bool startsStatement(QStringView w)
{
    // Passing here only admits the first word. SELECT, WITH, VALUES, INSERT, UPDATE and DELETE
    // have rules in statement(); the rest, such as MERGE or CREATE, go to other(). BEGIN and SET
    // ROLE are handled before this test is made.
    return isOneOf(w,
                   {u"SELECT", u"WITH", u"INSERT", u"UPDATE", u"DELETE", u"MERGE", u"VALUES", u"COMMIT", u"ROLLBACK",
                    u"SAVEPOINT", u"CREATE", u"ALTER", u"DROP", u"TRUNCATE", u"GRANT", u"REVOKE", u"LOCK"});
}

// A reading method starts at pos, leaves pos just after what it took and returns a node that owns
// its parts, keywords and commas included. There is no backtracking: choices are made by looking
// ahead, and an error throws and ends the parse.
class Parser {
public:
    explicit Parser(const SqlTree& tree)
        : t(tree)
        , end(tree.size())
    {
    }

    // The entry point, called once on a fresh parser. The first word separates blocks from plain
    // statements, because in a block ";" ends each statement while elsewhere only the last token
    // may be one.
    Node parse()
    {
        if (word(u"BEGIN"))
            return block();
        // A plain statement; one trailing ";" is allowed, nothing after it.
        int n = t.size();
        if (n > 0 && punctAt(n - 1, u';'))
            --n;
        // This runs while end still covers the whole text, since punctAt() answers false for
        // positions at or past end.
        for (int k = 0; k < n; ++k)
            if (punctAt(k, u';'))
                fail(QStringLiteral("ORA-00911: invalid character"));
        // Empty text, text of comments alone and a lone ";" all arrive here with n at 0.
        if (n == 0)
            fail(QStringLiteral("ORA-00900: invalid SQL statement"));
        // From here on the trailing ";" lies outside the range, so no rule sees it or has to skip
        // it.
        end = n;
        // Must come before the next test: SET is not among the words that start a statement.
        if (word(u"SET") && wordAt(1, u"ROLE"))
            return setRole();
        if (!punct(u'(') && !(t.token(0).kind == TokenKind::Word && startsStatement(t.tokenText(0))))
            fail(QStringLiteral("ORA-00900: invalid SQL statement"));
        // The leading word is settled; what remains is to read all n tokens as one statement.
        return wholeStatement(0, n);
    }

private:
    // Nesting of parentheses, CASE, calls and subqueries, within the limit.
    class Nest {
    public:
        // Held as a local in the recursive methods, so the level is given back on every way out of
        // them. One pair of parentheses can cost more than one level: ((SELECT 1)) as a statement
        // reaches 5, with query() counted three times and queryBody() twice.
        explicit Nest(Parser& p)
            : m_p(p)
        {
            // Bounds the recursion, and with it the stack, for input such as a long run of "(". A
            // depth equal to the limit still passes.
            if (++m_p.depth > MaxSqlNesting)
                fail(QStringLiteral("ORA-00900: invalid SQL statement (expression nested too deeply)"));
        }
        ~Nest() { --m_p.depth; }
        Nest(const Nest&) = delete;
        Nest& operator=(const Nest&) = delete;

    private:
        Parser& m_p;
    };

    bool more() const { return pos < end; }
    // Unlike the tests below it has no range check: the caller must know that k is a valid
    // position.
    TokenKind kindAt(int k) const { return t.token(k).kind; }
    // A position at or past end answers false, so callers can look ahead to pos + 1 or pos + 2
    // without a check of their own. It also keeps a statement inside a block from seeing the next
    // one.
    bool wordAt(int k, QStringView w) const
    {
        return k < end && kindAt(k) == TokenKind::Word && same(t.tokenText(k), w);
    }
    bool word(QStringView w) const { return wordAt(pos, w); }
    bool punctAt(int k, char16_t c) const
    {
        return k < end && kindAt(k) == TokenKind::Punct && t.tokenText(k).front() == QChar(c);
    }
    bool punct(char16_t c) const { return punctAt(pos, c); }
    bool opAt(int k, QStringView o) const { return k < end && kindAt(k) == TokenKind::Operator && t.tokenText(k) == o; }
    bool op(QStringView o) const { return opAt(pos, o); }
    // A name of its own: a word that is no keyword, or a quoted name.
    bool nameAt(int k) const
    {
        return k < end
            && (kindAt(k) == TokenKind::QuotedName || (kindAt(k) == TokenKind::Word && !isKeyword(t.tokenText(k))));
    }
    // Stricter than nameAt(): start can be a column name, but not an alias written without AS.
    bool aliasAt(int k) const
    {
        return k < end
            && (kindAt(k) == TokenKind::QuotedName || (kindAt(k) == TokenKind::Word && !endsAlias(t.tokenText(k))));
    }
    // Tells whether predicate() should go on with a comparison. The operators => and := pass
    // checkCharacters() but are not comparisons, so an expression stops in front of them.
    bool comparison() const
    {
        if (!more() || kindAt(pos) != TokenKind::Operator)
            return false;
        const QStringView o = t.tokenText(pos);
        return o == u"=" || o == u"<>" || o == u"!=" || o == u"^=" || o == u"<" || o == u">" || o == u"<="
            || o == u">=";
    }
    // VALUES is left out, so a parenthesis that opens with it is not taken for a subquery here.
    bool startsQuery(int k) const { return wordAt(k, u"SELECT") || wordAt(k, u"WITH"); }

    // Takes the token at pos as a node of its own and steps over it. It does not look at end, so
    // call it only after a test has shown that a token is there.
    Node leaf()
    {
        Node n;
        n.token = n.first = n.last = pos++;
        return n;
    }
    // Blames the token at pos, so it must be called before that token is taken. At the end of the
    // range there is none to name, and the text says incomplete input.
    [[noreturn]] void syntaxError() const
    {
        if (!more())
            fail(QStringLiteral("ORA-00900: invalid SQL statement (incomplete input)"));
        fail(QStringLiteral("ORA-00900: invalid SQL statement (near \"%1\": syntax error)").arg(t.tokenText(pos)));
    }
    Node expectWord(QStringView w)
    {
        if (!word(w))
            syntaxError();
        return leaf();
    }
    // Gives the missing parenthesis its own code. Any token a rule could not use inside
    // parentheses also ends up here, as with the second word in (a b).
    Node expectClose()
    {
        if (!punct(u')'))
            fail(QStringLiteral("ORA-00907: missing right parenthesis"));
        return leaf();
    }
    // Appends to c, which may already hold keywords such as GROUP BY. The commas stay in as
    // leaves: "a, b" adds three nodes. At least one item is required, and a trailing comma fails
    // because item is called again after it.
    void commaList(std::vector<Node>& c, Node (Parser::*item)())
    {
        c.push_back((this->*item)());
        while (punct(u',')) {
            c.push_back(leaf());
            c.push_back((this->*item)());
        }
    }

    // Characters the server does not know outside strings and comments, and
    // a name glued to a string (x'41', q'[..]'): refused, never passed on to
    // an engine, which reads some of them as its own placeholders (?5, @x,
    // $y), names ([x]) or literals.
    void checkCharacters(int from, int to) const
    {
        // Operators are compared whole, as the tokenizer cut them; one that is not in this list is
        // refused even if its characters are known.
        static const char16_t* const operators[] = {u"+",  u"-",  u"*",  u"/",  u"=",  u"<",  u">", u"||",
                                                    u"<=", u">=", u"<>", u"!=", u"^=", u"=>", u":="};
        for (int k = from; k < to; ++k) {
            const Token& tk = t.token(k);
            // For a plain statement parse() has already looked for these. In a block this catches
            // a ";" inside parentheses, as in f(1;2), where block() does not split.
            if (punctAt(k, u';'))
                fail(QStringLiteral("ORA-00911: invalid character"));
            if (tk.kind == TokenKind::Operator) {
                const QStringView o = t.tokenText(k);
                if (std::any_of(std::begin(operators), std::end(operators),
                                [&](const char16_t* known) { return o == QStringView(known); }))
                    continue;
                // These three are reported as unbound variables, with the character in the
                // message; other unknown operators are invalid characters.
                if (o == u"?" || o == u"@" || o == u"$")
                    fail(QStringLiteral("ORA-01008: not all variables bound (%1)").arg(o));
                fail(QStringLiteral("ORA-00911: invalid character (%1)").arg(o));
            }
            // Spaces are not among the tokens, so only the offsets tell x'41' from x '41'. The
            // first is glued, because the string begins where the word ends, and is refused.
            if (tk.kind == TokenKind::Word && k + 1 < to && t.token(k + 1).kind == TokenKind::String
                && t.token(k + 1).begin == tk.begin + tk.length)
                fail(QStringLiteral("ORA-00933: SQL command not properly ended (%1)")
                         .arg(t.tokenText(k).toString() + t.tokenText(k + 1).toString()));
        }
    }

    // Parentheses that match, before anything is read.
    void checkParentheses(int from, int to) const
    {
        int open = 0;
        for (int k = from; k < to; ++k) {
            if (punctAt(k, u'(')) {
                // The count may never drop below zero, so equal totals are not enough: in "1) FROM
                // (t" it reaches -1 at the first parenthesis and fails.
                ++open;
            } else if (punctAt(k, u')') && --open < 0) {
                fail(QStringLiteral("ORA-00933: SQL command not properly ended"));
            }
        }
        if (open > 0)
            fail(QStringLiteral("ORA-00907: missing right parenthesis"));
    }

    // One statement over the tokens [from, to), all of them.
    Node wholeStatement(int from, int to)
    {
        // Both checks use punctAt(), so end must already reach to when this is called; parse() and
        // blockStatement() set it first. They run ahead of the grammar, so their codes win over a
        // syntax error further along.
        checkCharacters(from, to);
        checkParentheses(from, to);
        pos = from;
        end = to;
        Node s = statement();
        // A rule stops at the first token it cannot use and does not complain itself. Without this
        // test, whatever follows a readable statement would be ignored.
        if (more())
            syntaxError();
        return s;
    }

    Node statement()
    {
        if (word(u"SELECT") || word(u"WITH") || word(u"VALUES") || punct(u'('))
            return query();
        if (word(u"INSERT"))
            return insert();
        if (word(u"UPDATE"))
            return update();
        if (word(u"DELETE"))
            return deleteStatement();
        return other();
    }

    // SET ROLE r [IDENTIFIED BY p]
    Node setRole()
    {
        // Braced lists are evaluated left to right, so the two calls take SET and then ROLE. Many
        // rules below rely on this order.
        std::vector<Node> c{leaf(), leaf()};
        // Must come before nameOrWord(2), which reads the kind of token 2 without a range check.
        if (end < 3)
            fail(QStringLiteral("ORA-01919: role does not exist"));
        const auto nameOrWord = [&](int k) {
            if (kindAt(k) != TokenKind::Word && kindAt(k) != TokenKind::QuotedName)
                fail(QStringLiteral("ORA-00933: SQL command not properly ended"));
        };
        nameOrWord(2);
        c.push_back(leaf());
        if (end > 3) {
            // Six tokens in all: SET ROLE r IDENTIFIED BY p. Any other length, such as a missing p
            // or a word after it, is refused. This statement does not pass through
            // wholeStatement(), so these exact positions are its whole check.
            if (!(end == 6 && wordAt(3, u"IDENTIFIED") && wordAt(4, u"BY")))
                fail(QStringLiteral("ORA-00933: SQL command not properly ended"));
            nameOrWord(5);
            c.push_back(leaf());
            c.push_back(leaf());
            c.push_back(leaf());
        }
        return MakeNode(NodeKind::SetRole, std::move(c));
    }

    // BEGIN statement; ... END [label][;]: one statement per call or command.
    Node block()
    {
        const int n = t.size();
        int endAt = n;
        // Searches from the back, down to token 1, so that the END of a CASE in a statement is not
        // mistaken for the END of the block.
        for (int k = n; k-- > 1;) {
            if (wordAt(k, u"END")) {
                endAt = k;
                break;
            }
        }
        if (endAt == n)
            fail(QStringLiteral("ORA-06550: PLS-00103: Encountered the symbol \"end-of-file\""));
        // After END one plain word may stand as the label, and only directly after it; the rest
        // must be ";".
        for (int k = endAt + 1; k < n; ++k) {
            if (!(punctAt(k, u';') || (k == endAt + 1 && kindAt(k) == TokenKind::Word)))
                fail(QStringLiteral("ORA-06550: PLS-00103: Encountered the symbol \"%1\"").arg(t.tokenText(k)));
        }
        std::vector<Node> c{leaf()};
        int depth = 0;
        int from = 1;
        // Splits at ";" outside parentheses. Statement tokens are [from, k), and the ";" itself
        // becomes a leaf of the block.
        for (int k = 1; k < endAt; ++k) {
            if (punctAt(k, u'('))
                ++depth;
            else if (punctAt(k, u')'))
                --depth;
            if (!(depth == 0 && punctAt(k, u';')))
                continue;
            // Two ";" in a row give an empty range: nothing is parsed and only the ";" is kept.
            if (k > from) {
                c.push_back(blockStatement(from, k));
                // blockStatement() narrowed end to its own statement. Left so, punctAt() would
                // answer false for later tokens: in BEGIN a(1); b; END; end would stay 5, the ";"
                // at 7 would go unseen and b would be reported as unterminated.
                end = t.size();
            }
            pos = k;
            c.push_back(leaf());
            from = k + 1;
        }
        // Tokens are left between the last split and END, so the last statement has no ";" of its
        // own, as in BEGIN a END. An unclosed "(" ends here too, because it stops the splitting.
        if (from < endAt)
            fail(QStringLiteral("ORA-06550: PLS-00103: Encountered the symbol \"END\""));
        // leaf() moves pos, so the loop needs no step of its own. It keeps END, the label and the
        // closing ";" in the tree.
        for (pos = endAt; pos < n;)
            c.push_back(leaf());
        return MakeNode(NodeKind::Block, std::move(c));
    }

    // Reads the tokens [from, to) without their ";". NULL alone is the empty statement and stays a
    // leaf; DML takes the same path as outside a block; anything else must be a single name or
    // call.
    Node blockStatement(int from, int to)
    {
        pos = from;
        end = to;
        if (to - from == 1 && word(u"NULL"))
            return leaf();
        if (startsQuery(from))
            fail(QStringLiteral("ORA-06550: PLS-00428: an INTO clause is expected in this SELECT statement"));
        if (word(u"DELETE") || word(u"INSERT") || word(u"UPDATE"))
            return wholeStatement(from, to);
        // Calls do not go through wholeStatement(), so its two checks are repeated here, after end
        // has been set to to.
        checkCharacters(from, to);
        checkParentheses(from, to);
        if (!(kindAt(from) == TokenKind::Word || kindAt(from) == TokenKind::QuotedName))
            fail(QStringLiteral("ORA-06550: PLS-00103: Encountered the symbol \"%1\"").arg(t.tokenText(from)));
        std::vector<Node> c{nameOrCall()};
        // Refuses what is more than a name or call: in x := 1 the name x is read and ":=" is
        // reported. IF, loops and assignments therefore fail at their second part.
        if (more())
            fail(QStringLiteral("ORA-06550: PLS-00103: Encountered the symbol \"%1\"").arg(t.tokenText(pos)));
        return MakeNode(NodeKind::ProcedureCall, std::move(c));
    }

    // ---- queries

    Node query()
    {
        Nest nest(*this);
        std::vector<Node> c;
        if (word(u"WITH"))
            c.push_back(with());
        c.push_back(queryBody());
        // The parts stay in one flat list in written order, body, operator, body, with no grouping
        // by precedence. ALL is accepted after any of the four operators.
        while (word(u"UNION") || word(u"INTERSECT") || word(u"MINUS") || word(u"EXCEPT")) {
            std::vector<Node> op{leaf()};
            if (word(u"ALL"))
                op.push_back(leaf());
            c.push_back(MakeNode(NodeKind::SetOp, std::move(op)));
            c.push_back(queryBody());
        }
        // Read here and not in select(), so that after a UNION the ORDER BY belongs to the whole
        // query and not to its last SELECT.
        if (word(u"ORDER") && wordAt(pos + 1, u"BY"))
            c.push_back(orderBy());
        if (word(u"FOR") && wordAt(pos + 1, u"UPDATE")) {
            std::vector<Node> f{leaf(), leaf()};
            // OF, NOWAIT and the like are kept as plain leaves. Stopping at ")" leaves the closing
            // parenthesis of a subquery to its caller.
            while (more() && !punct(u')'))
                f.push_back(leaf());
            c.push_back(MakeNode(NodeKind::Clause, std::move(f)));
        }
        return MakeNode(NodeKind::Query, std::move(c));
    }

    // One operand of a set operation. A parenthesised one holds a full query(), so it may have its
    // own WITH, set operators and ORDER BY.
    Node queryBody()
    {
        if (word(u"SELECT"))
            return select();
        if (word(u"VALUES"))
            return values();
        if (punct(u'(')) {
            Nest nest(*this);
            std::vector<Node> c{leaf(), query()};
            c.push_back(expectClose());
            return MakeNode(NodeKind::Paren, std::move(c));
        }
        syntaxError();
    }

    // WITH name [(columns)] AS (query), ...
    Node with()
    {
        // Both the column list and the query go through paren(), which tells them apart by the
        // first word inside. A comma after a query leads to another name.
        std::vector<Node> c{leaf()};
        for (;;) {
            if (!nameAt(pos))
                syntaxError();
            c.push_back(leaf());
            if (punct(u'('))
                c.push_back(paren());
            c.push_back(expectWord(u"AS"));
            if (!punct(u'('))
                syntaxError();
            c.push_back(paren());
            if (!punct(u','))
                break;
            c.push_back(leaf());
        }
        return MakeNode(NodeKind::With, std::move(c));
    }

    // Clauses are read in this one order and each is optional except the select list. One out of
    // place, such as WHERE after GROUP BY, stays unread and is refused by the caller.
    Node select()
    {
        std::vector<Node> c{leaf()};
        if (word(u"DISTINCT") || word(u"UNIQUE") || word(u"ALL"))
            c.push_back(leaf());
        std::vector<Node> items;
        commaList(items, &Parser::selectItem);
        c.push_back(MakeNode(NodeKind::SelectList, std::move(items)));
        if (word(u"FROM"))
            c.push_back(from());
        if (word(u"WHERE"))
            c.push_back(clause(1));
        // Both words are tested, as START and CONNECT alone can be ordinary names.
        if (word(u"START") && wordAt(pos + 1, u"WITH"))
            c.push_back(clause(2));
        if (word(u"CONNECT") && wordAt(pos + 1, u"BY"))
            c.push_back(clause(2));
        if (word(u"GROUP") && wordAt(pos + 1, u"BY")) {
            std::vector<Node> g{leaf(), leaf()};
            commaList(g, &Parser::expr);
            c.push_back(MakeNode(NodeKind::Clause, std::move(g)));
        }
        if (word(u"HAVING"))
            c.push_back(clause(1));
        return MakeNode(NodeKind::Select, std::move(c));
    }

    // A clause of keywords and one condition (WHERE, HAVING, CONNECT BY, ...).
    Node clause(int keywords)
    {
        std::vector<Node> c;
        for (int i = 0; i < keywords; ++i)
            c.push_back(leaf());
        c.push_back(expr());
        return MakeNode(NodeKind::Clause, std::move(c));
    }

    Node selectItem()
    {
        std::vector<Node> c;
        // Only a bare star is taken here; t.* comes through expr() and ends in nameChain().
        if (op(u"*"))
            c.push_back(leaf());
        else
            c.push_back(expr());
        alias(c);
        return MakeNode(NodeKind::SelectItem, std::move(c));
    }

    // Appends nothing when no alias follows. After AS any word will do, even a keyword: a AS first
    // is read, while in a first the word FIRST stays behind and becomes an error.
    void alias(std::vector<Node>& c)
    {
        if (word(u"AS")) {
            c.push_back(leaf());
            if (!more() || !(kindAt(pos) == TokenKind::Word || kindAt(pos) == TokenKind::QuotedName))
                syntaxError();
            c.push_back(leaf());
        } else if (aliasAt(pos)) {
            c.push_back(leaf());
        }
    }

    Node values()
    {
        std::vector<Node> c{leaf()};
        if (!punct(u'('))
            syntaxError();
        c.push_back(paren());
        while (punct(u',')) {
            c.push_back(leaf());
            if (!punct(u'('))
                syntaxError();
            c.push_back(paren());
        }
        return MakeNode(NodeKind::Values, std::move(c));
    }

    bool joinAhead() const
    {
        return word(u"JOIN") || word(u"INNER") || word(u"LEFT") || word(u"RIGHT") || word(u"FULL") || word(u"CROSS")
            || word(u"NATURAL");
    }

    // Comma and join may be mixed; the parts stay side by side in written order, each join holding
    // only its right-hand source and condition.
    Node from()
    {
        std::vector<Node> c{leaf(), source()};
        for (;;) {
            if (punct(u',')) {
                c.push_back(leaf());
                c.push_back(source());
            } else if (joinAhead()) {
                c.push_back(join());
            } else {
                break;
            }
        }
        return MakeNode(NodeKind::From, std::move(c));
    }

    Node source()
    {
        std::vector<Node> c;
        if (punct(u'(')) {
            Nest nest(*this);
            std::vector<Node> p{leaf()};
            // A parenthesis in FROM must hold a query, perhaps in further parentheses. A bracketed
            // table or join is a syntax error.
            if (!(startsQuery(pos) || punct(u'(')))
                syntaxError();
            p.push_back(query());
            p.push_back(expectClose());
            c.push_back(MakeNode(NodeKind::Paren, std::move(p)));
        } else if (nameAt(pos)) {
            c.push_back(nameChain());
        } else {
            syntaxError();
        }
        if (!joinAhead())
            alias(c);
        return MakeNode(NodeKind::Source, std::move(c));
    }

    Node join()
    {
        std::vector<Node> c;
        // Collects the words before JOIN, such as LEFT OUTER, without checking that they go
        // together. Any other word, or the end of the text, stops it with an error.
        while (!word(u"JOIN")) {
            if (!(word(u"INNER") || word(u"LEFT") || word(u"RIGHT") || word(u"FULL") || word(u"CROSS")
                  || word(u"NATURAL") || word(u"OUTER")))
                syntaxError();
            c.push_back(leaf());
        }
        c.push_back(leaf());
        c.push_back(source());
        // The condition is optional, since CROSS and NATURAL joins have none; its absence is not
        // checked against the kind of join.
        if (word(u"ON")) {
            c.push_back(leaf());
            c.push_back(expr());
        } else if (word(u"USING")) {
            c.push_back(leaf());
            if (!punct(u'('))
                syntaxError();
            c.push_back(paren());
        }
        return MakeNode(NodeKind::Join, std::move(c));
    }

    Node orderBy()
    {
        std::vector<Node> c{leaf(), leaf()};
        commaList(c, &Parser::orderItem);
        return MakeNode(NodeKind::OrderBy, std::move(c));
    }

    // No alias is read here, so in a window the frame word ROWS after an item is left for over().
    Node orderItem()
    {
        std::vector<Node> c{expr()};
        if (word(u"ASC") || word(u"DESC"))
            c.push_back(leaf());
        if (word(u"NULLS")) {
            c.push_back(leaf());
            if (!(word(u"FIRST") || word(u"LAST")))
                syntaxError();
            c.push_back(leaf());
        }
        return MakeNode(NodeKind::OrderItem, std::move(c));
    }

    // ---- DML and the rest

    Node insert()
    {
        std::vector<Node> c{leaf(), expectWord(u"INTO"), tableName()};
        // A parenthesis after the table is a column list unless a query starts in it: t (a, b)
        // SELECT ... has a list, t (SELECT ...) goes straight to query().
        if (punct(u'(') && !startsQuery(pos + 1))
            c.push_back(paren());
        if (word(u"VALUES"))
            c.push_back(values());
        else
            c.push_back(query());
        return MakeNode(NodeKind::Insert, std::move(c));
    }

    Node update()
    {
        std::vector<Node> c{leaf(), tableName()};
        if (!word(u"SET"))
            alias(c);
        c.push_back(expectWord(u"SET"));
        commaList(c, &Parser::assignment);
        if (word(u"WHERE"))
            c.push_back(clause(1));
        return MakeNode(NodeKind::Update, std::move(c));
    }

    // The left side is a name, or a list as in (a, b) = (SELECT ...). Only the first "=" assigns:
    // the right side is a full expression, so in a = b = 1 it is the comparison b = 1.
    Node assignment()
    {
        std::vector<Node> c;
        if (punct(u'('))
            c.push_back(paren());
        else if (nameAt(pos))
            c.push_back(nameChain());
        else
            syntaxError();
        if (!op(u"="))
            syntaxError();
        c.push_back(leaf());
        c.push_back(expr());
        return MakeNode(NodeKind::Assignment, std::move(c));
    }

    // FROM is optional, and the alias is tried only when WHERE does not follow directly.
    Node deleteStatement()
    {
        std::vector<Node> c{leaf()};
        if (word(u"FROM"))
            c.push_back(leaf());
        c.push_back(tableName());
        if (!word(u"WHERE"))
            alias(c);
        if (word(u"WHERE"))
            c.push_back(clause(1));
        return MakeNode(NodeKind::Delete, std::move(c));
    }

    Node tableName()
    {
        if (!nameAt(pos))
            syntaxError();
        return nameChain();
    }

    // A statement read as tokens: its names (so that the host's schemas are
    // written for the engine) and everything else as written.
    Node other()
    {
        std::vector<Node> c;
        while (more()) {
            const TokenKind k = kindAt(pos);
            if (k == TokenKind::Word || k == TokenKind::QuotedName) {
                // Keywords are read as names too: CREATE TABLE a.b gives the names CREATE, TABLE
                // and a.b. The loop runs to end without recursion, so it needs no nesting count
                // and leaves nothing unread.
                c.push_back(nameChain());
            } else {
                Node n = leaf();
                if (k == TokenKind::Parameter)
                    n.kind = NodeKind::Parameter;
                c.push_back(std::move(n));
            }
        }
        return MakeNode(NodeKind::Other, std::move(c));
    }

    // ---- expressions, loosest first

    Node expr() { return logic(u"OR", &Parser::conjunction); }
    // Lies below OR, so AND binds tighter: a OR b AND c becomes one OR node whose last operand is
    // the AND node.
    Node conjunction() { return logic(u"AND", &Parser::negation); }

    Node logic(QStringView joiner, Node (Parser::*operand)())
    {
        std::vector<Node> c{(this->*operand)()};
        while (word(joiner)) {
            c.push_back(leaf());
            c.push_back((this->*operand)());
        }
        // A lone operand is passed up as it is, so a plain a does not end up wrapped in a node for
        // each level of precedence. chain() and product() do the same.
        return c.size() == 1 ? std::move(c.front()) : MakeNode(NodeKind::Logic, std::move(c));
    }

    Node negation()
    {
        if (!word(u"NOT"))
            return predicate();
        std::vector<Node> c;
        // A loop and not a call to itself, so a long run of NOT adds no recursion that the nesting
        // limit would miss.
        while (word(u"NOT"))
            c.push_back(leaf());
        c.push_back(predicate());
        return MakeNode(NodeKind::Not, std::move(c));
    }

    // Reads one operand and then folds each test that follows into left: a = b = c becomes a
    // comparison whose first part is the comparison a = b. Each branch moves left away and must
    // assign it again before the loop goes on.
    Node predicate()
    {
        Node left = chain();
        // The left operand moved, not copied: comparisons may be chained.
        const auto after = [&left]() {
            std::vector<Node> c;
            c.push_back(std::move(left));
            return c;
        };
        for (;;) {
            if (comparison()) {
                std::vector<Node> c = after();
                c.push_back(leaf());
                if (word(u"ANY") || word(u"SOME") || word(u"ALL"))
                    c.push_back(leaf());
                c.push_back(chain());
                left = MakeNode(NodeKind::Compare, std::move(c));
                continue;
            }
            // The position of the test word, past an optional NOT. It is fixed before tokens are
            // taken, so the loops up to at below take either LIKE or NOT LIKE. If no test follows,
            // nothing has been consumed.
            const int at = word(u"NOT") ? pos + 1 : pos;
            if (wordAt(at, u"LIKE")) {
                std::vector<Node> c = after();
                while (pos <= at)
                    c.push_back(leaf());
                c.push_back(chain());
                if (word(u"ESCAPE")) {
                    c.push_back(leaf());
                    c.push_back(chain());
                }
                left = MakeNode(NodeKind::Like, std::move(c));
            } else if (wordAt(at, u"BETWEEN")) {
                std::vector<Node> c = after();
                while (pos <= at)
                    c.push_back(leaf());
                // The bounds are read with chain(), which stops at AND. In a BETWEEN 1 AND 2 AND b
                // the first AND is taken here and the second is left for conjunction().
                c.push_back(chain());
                c.push_back(expectWord(u"AND"));
                c.push_back(chain());
                left = MakeNode(NodeKind::Predicate, std::move(c));
            } else if (wordAt(at, u"IN")) {
                std::vector<Node> c = after();
                while (pos <= at)
                    c.push_back(leaf());
                if (!punct(u'('))
                    syntaxError();
                c.push_back(paren());
                // IS takes its NOT after itself, so a NOT seen in front rules this branch out.
                left = MakeNode(NodeKind::Predicate, std::move(c));
            } else if (at == pos && word(u"IS")) {
                std::vector<Node> c = after();
                c.push_back(leaf());
                if (word(u"NOT"))
                    c.push_back(leaf());
                c.push_back(expectWord(u"NULL"));
                left = MakeNode(NodeKind::Predicate, std::move(c));
            } else {
                return left;
            }
        }
    }

    // ||, + and - share one precedence, left to right, below * and /.
    Node chain()
    {
        // The operands stay flat in written order: a || b + c * d gives a, b and the product c * d
        // with the operators between them.
        std::vector<Node> c{product()};
        while (op(u"||") || op(u"+") || op(u"-")) {
            c.push_back(leaf());
            c.push_back(product());
        }
        return c.size() == 1 ? std::move(c.front()) : MakeNode(NodeKind::Chain, std::move(c));
    }

    Node product()
    {
        std::vector<Node> c{unary()};
        while (op(u"*") || op(u"/")) {
            c.push_back(leaf());
            c.push_back(unary());
        }
        return c.size() == 1 ? std::move(c.front()) : MakeNode(NodeKind::Product, std::move(c));
    }

    // Any number of signs (and PRIOR) before a primary, read at one level.
    Node unary()
    {
        if (!(op(u"+") || op(u"-") || word(u"PRIOR")))
            return primary();
        std::vector<Node> c;
        while (op(u"+") || op(u"-") || word(u"PRIOR"))
            c.push_back(leaf());
        c.push_back(primary());
        return MakeNode(NodeKind::Signed, std::move(c));
    }

    // An operand missing beside an operator is ORA-00936; anything else
    // that does not read is a syntax error.
    [[noreturn]] void missingExpression() const
    {
        // Looks at both sides of the gap. SELECT a + FROM t has an operator just before FROM and
        // gives ORA-00936; SELECT FROM t has none and is a syntax error near FROM.
        if ((more() && kindAt(pos) == TokenKind::Operator) || (pos > 0 && kindAt(pos - 1) == TokenKind::Operator))
            fail(QStringLiteral("ORA-00936: missing expression"));
        syntaxError();
    }

    Node primary()
    {
        if (!more())
            missingExpression();
        switch (kindAt(pos)) {
        case TokenKind::Parameter: {
            Node n = leaf();
            n.kind = NodeKind::Parameter;
            return n;
        }
        case TokenKind::Number:
        case TokenKind::String:
            return leaf();
        case TokenKind::QuotedName:
            return nameOrCall();
        case TokenKind::Word:
            if (word(u"NULL"))
                return leaf();
            if (word(u"CASE"))
                return caseExpression();
            if (word(u"EXISTS")) {
                std::vector<Node> c{leaf()};
                // EXISTS needs a subquery, so the word after the parenthesis is checked before
                // paren() would accept a list.
                if (!punct(u'(') || !startsQuery(pos + 1))
                    syntaxError();
                c.push_back(paren());
                return MakeNode(NodeKind::Predicate, std::move(c));
            }
            if (!isKeyword(t.tokenText(pos)))
                return nameOrCall();
            break;
        case TokenKind::Punct:
            if (punct(u'('))
                return paren();
            break;
        default:
            break;
        }
        missingExpression();
    }

    // ( expression ), ( list ) or ( query ).
    Node paren()
    {
        Nest nest(*this);
        std::vector<Node> c{leaf()};
        if (startsQuery(pos))
            c.push_back(query());
        else
            commaList(c, &Parser::expr);
        c.push_back(expectClose());
        return MakeNode(NodeKind::Paren, std::move(c));
    }

    Node caseExpression()
    {
        Nest nest(*this);
        std::vector<Node> c{leaf()};
        // Without WHEN here an operand comes first, as in CASE a WHEN 1 THEN ...; with it the
        // branches hold conditions. The parts end by themselves, as WHEN, THEN, ELSE and END are
        // keywords that no expression takes.
        if (!word(u"WHEN"))
            c.push_back(expr());
        if (!word(u"WHEN"))
            fail(QStringLiteral("ORA-00905: missing keyword"));
        while (word(u"WHEN")) {
            c.push_back(leaf());
            c.push_back(expr());
            if (!word(u"THEN"))
                fail(QStringLiteral("ORA-00905: missing keyword"));
            c.push_back(leaf());
            c.push_back(expr());
        }
        if (word(u"ELSE")) {
            c.push_back(leaf());
            c.push_back(expr());
        }
        if (!word(u"END"))
            fail(QStringLiteral("ORA-00905: missing keyword"));
        c.push_back(leaf());
        return MakeNode(NodeKind::Case, std::move(c));
    }

    // a, t.a, orvex.pkg.f, t.*: names joined by "." (any word after a ".").
    Node nameChain()
    {
        // Takes the first token unchecked, so the caller must have seen a word or quoted name. A
        // "." with no name or star after it stays unread.
        std::vector<Node> c{leaf()};
        while (punct(u'.') && pos + 1 < end
               && (kindAt(pos + 1) == TokenKind::Word || kindAt(pos + 1) == TokenKind::QuotedName
                   || opAt(pos + 1, u"*"))) {
            const bool star = opAt(pos + 1, u"*");
            c.push_back(leaf());
            c.push_back(leaf());
            // A star can only be last, so t.*.a stops after the star.
            if (star)
                break;
        }
        return MakeNode(NodeKind::Name, std::move(c));
    }

    // A name, a name with the outer-join mark (+), or a call f(...) [OVER (...)].
    Node nameOrCall()
    {
        Node name = nameChain();
        // Tested before a call, or a(+) would fail as a sign without an operand. Three tokens are
        // compared, so f(+1) is still a call.
        if (punct(u'(') && opAt(pos + 1, u"+") && punctAt(pos + 2, u')')) {
            std::vector<Node> c{std::move(name), leaf(), leaf(), leaf()};
            return MakeNode(NodeKind::OuterMark, std::move(c));
        }
        if (!punct(u'('))
            return name;
        Nest nest(*this);
        // Must be set before the name is moved into the list; it marks a name that is called.
        name.called = true;
        std::vector<Node> c{std::move(name), leaf()};
        if (op(u"*")) {
            c.push_back(leaf());
        } else if (!punct(u')')) {
            if (word(u"DISTINCT") || word(u"ALL") || word(u"UNIQUE"))
                c.push_back(leaf());
            c.push_back(expr());
            // CAST(x AS type), EXTRACT(YEAR FROM d) read as two operands.
            while (punct(u',') || word(u"AS") || word(u"FROM")) {
                c.push_back(leaf());
                c.push_back(expr());
            }
        }
        c.push_back(expectClose());
        if (word(u"OVER"))
            c.push_back(over());
        return MakeNode(NodeKind::Call, std::move(c));
    }

    Node over()
    {
        std::vector<Node> c{leaf()};
        if (!punct(u'('))
            syntaxError();
        Nest nest(*this);
        c.push_back(leaf());
        if (word(u"PARTITION") && wordAt(pos + 1, u"BY")) {
            c.push_back(leaf());
            c.push_back(leaf());
            commaList(c, &Parser::expr);
        }
        if (word(u"ORDER") && wordAt(pos + 1, u"BY"))
            c.push_back(orderBy());
        // The frame (ROWS BETWEEN ... AND ...) as written.
        while (more() && !punct(u')') && !punct(u'('))
            c.push_back(leaf());
        c.push_back(expectClose());
        return MakeNode(NodeKind::Over, std::move(c));
    }

    // A reference: the tree must outlive the parser, and only its tokens are read while parsing.
    const SqlTree& t;
    int pos = 0;
    // One past the last token the current statement may use. It shrinks for a trailing ";" and for
    // each statement in a block.
    int end = 0;
    // Changed only by Nest. The depth inside block() is a separate count of parentheses.
    int depth = 0;
};

} // namespace

SqlTree ParseOracle(const QString& text)
{
    // An engine stops reading a statement at a NUL: what follows would be
    // dropped without a word.
    if (text.contains(QChar(0)))
        fail(QStringLiteral("ORA-00911: invalid character (NUL)"));
    std::vector<Token> tokens = Tokenize(text);
    // The positions of the tokens that matter, in order. The grammar has no rule for spaces or
    // comments, so they must be left out here.
    std::vector<int> significant;
    significant.reserve(tokens.size());
    for (size_t i = 0; i < tokens.size(); ++i)
        if (tokens[i].kind != TokenKind::Space && tokens[i].kind != TokenKind::Comment)
            significant.push_back(int(i));
    SqlTree tree(text, std::move(tokens), std::move(significant));
    // The root is set only after the whole text was read; an error throws out of here and the
    // caller gets no partial tree.
    tree.root = Parser(tree).parse();
    return tree;
}

} // namespace orvex::db
