// A window's statements kept as resources: pieces included at the indent
// of their line, the heading comments left out, and the errors of a
// missing statement, a missing piece and a piece that includes itself.

#include "platform/forms/FormStatement.h"
#include "platform/forms/Properties.h"

#include <gtest/gtest.h>

using namespace orvex::forms;

namespace {

// Indents add up through nested pieces: Visao is included at 7 spaces and includes Condicao at 2,
// so "and c = 2" lands at 9. Included directly from the main statement, the same piece lands at 3.
TEST(FormStatementTest, PiecesAreIncludedAtTheIndentOfTheirLine)
{
    // The pieces are registered after the statement that names them, so includes are resolved when
    // the statement is requested. The spaces around the name Condicao are ignored.
    RegisterFormStatement(QStringLiteral("TF_Pecas"), QStringLiteral("Principal"),
                          QStringLiteral("-- What the statement is for,\n"
                                         "-- in two lines.\n"
                                         "select a\n"
                                         "  from t,\n"
                                         "       --@include Visao\n"
                                         "\n"
                                         "-- a comment inside the statement stays\n"
                                         " where x = 1\n"
                                         "   --@include  Condicao  \n"));
    // The heading comment of a piece is left out as well, so it does not appear in the middle of
    // the finished statement.
    RegisterFormStatement(QStringLiteral("TF_Pecas"), QStringLiteral("Visao"),
                          QStringLiteral("-- An inline view.\n"
                                         "(select b\n"
                                         "   from u\n"
                                         "  --@include Condicao\n"
                                         ") v\n"));
    // The CRLF ending must not leave a carriage return or an extra empty line in the result.
    RegisterFormStatement(QStringLiteral("TF_Pecas"), QStringLiteral("Condicao"), QStringLiteral("and c = 2\r\n"));

    const QStringList expected{
        QStringLiteral("select a"),
        QStringLiteral("  from t,"),
        QStringLiteral("       (select b"),
        QStringLiteral("          from u"),
        QStringLiteral("         and c = 2"),
        QStringLiteral("       ) v"),
        QString(),
        QStringLiteral("-- a comment inside the statement stays"),
        QStringLiteral(" where x = 1"),
        QStringLiteral("   and c = 2"),
    };
    EXPECT_EQ(FormStatement(QStringLiteral("TF_Pecas"), QStringLiteral("Principal")), expected);
}

TEST(FormStatementTest, AMissingStatementOrPieceOrACycleIsAResourceError)
{
    RegisterFormStatement(QStringLiteral("TF_Erros"), QStringLiteral("SemPeca"),
                          QStringLiteral("select 1\n  --@include Falta\n"));
    // Registering a cycle is accepted, and the error appears only when one of its statements is
    // requested. Ida leads to Volta, which leads back to Ida, and the message spells out that
    // path.
    RegisterFormStatement(QStringLiteral("TF_Erros"), QStringLiteral("Ida"), QStringLiteral("--@include Volta\n"));
    // The include is the last line and has no line break, yet it still has to be recognised.
    RegisterFormStatement(QStringLiteral("TF_Erros"), QStringLiteral("Volta"),
                          QStringLiteral("select 1\n --@include Ida"));
    const struct {
        const char* statement;
        const char* message;
    } cases[] = {
        {"Nenhuma", "TF_Erros: the window has no statement Nenhuma"},
        {"SemPeca", "TF_Erros: statement SemPeca includes an unknown piece Falta"},
        {"Ida", "TF_Erros: statement Ida includes itself (Ida -> Volta -> Ida)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        try {
            FormStatement(QStringLiteral("TF_Erros"), QString::fromLatin1(c.statement));
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << "no error";
        } catch (const EResourceError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

} // namespace
