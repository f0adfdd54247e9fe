#pragma once
// What the lookup dialogs share: the search predicate, the WHERE and
// ORDER BY lines they place between the statement markers, and the
// single-match count.
//
// The dialogs wrap the caller's statement as an inline view:
//   0 "SELECT * FROM ("        (the opening line of each dialog)
//   1 the caller's statement, one line
//   2 ")"
//   3 "/* Clausula WHERE */"
//   . at most one WHERE line
//   . "/* Clausula ORDER BY */"
//   . at most one ORDER BY line
// A marker is the last line that contains its text; none counts as line 0.

#include <QString>
#include <QStringList>

namespace orvex::db {
class Query;
class SqlLines;
} // namespace orvex::db
namespace orvex::forms {
class TComboBox;
class TControl;
class TEdit;
class TRadioButton;
} // namespace orvex::forms

namespace orvex::lookup {

inline const QString WhereMarker = QStringLiteral("/* Clausula WHERE */");
inline const QString OrderByMarker = QStringLiteral("/* Clausula ORDER BY */");

// The nine comparison entries of the operator lists, in the order of the
// general dialog.
QStringList Operadores();

// The predicate for an operator entry and a search value: the value is
// trimmed and its single quotes doubled; "Contendo", "Iniciado" and
// "Finalizado" give LIKE patterns, any other entry compares with a quoted
// literal. Ends with one blank.
QString Predicado(const QString& operador, const QString& valor);

// How the search compares: in capitals, in small letters, or as typed.
enum class TCaixa { Maiusculas, Minusculas, Identico };

// The case option chosen by the dialog's three option buttons.
TCaixa CaixaEscolhida(bool maiusculas, bool minusculas);

// A name as a quoted identifier, its double quotes doubled.
QString QuotedName(const QString& name);

// "WHERE <column expression> <predicate>" for a search in column `coluna`.
QString WhereLine(const QString& coluna, const QString& operador, const QString& texto, TCaixa caixa);

// Makes sql the wrapped statement: the opening line, the caller's
// statement as one line, the closing line and the two markers.
void Envolve(db::SqlLines& sql, const QString& abertura, const QString& instrucao, const QString& fechamento);

// The index of the last line containing marker, 0 when none does.
int MarkerLine(const db::SqlLines& sql, const QString& marker);

// Replaces what lies between the WHERE and the ORDER BY marker with
// whereLine.
void PlaceWhereLine(db::SqlLines& sql, const QString& whereLine);

// Replaces everything from the ORDER BY marker on with the marker and
// "ORDER BY <field>" (the field name quoted).
void PlaceOrderBy(db::SqlLines& sql, const QString& fieldName);

// The rows of an open query counted up to two (0, 1, or 2 for two or
// more): never reads past the second row. The query is left on its first
// row when it has two or more, past its only row when it has one.
int CountUpToTwo(db::Query& query);

// Closes a query when the scope ends, whichever way it ends.
class FechaAoSair {
public:
    explicit FechaAoSair(db::Query& query)
        : m_query(query)
    {
    }
    ~FechaAoSair();
    FechaAoSair(const FechaAoSair&) = delete;
    FechaAoSair& operator=(const FechaAoSair&) = delete;

private:
    db::Query& m_query;
};

// The search panel's WHERE line (column list, operator list, search box,
// case options) placed between the markers of sql.
void ColocaPesquisa(db::SqlLines& sql, const forms::TComboBox& coluna, const forms::TComboBox& operador,
                    const forms::TEdit& texto, const forms::TRadioButton& maiusculas,
                    const forms::TRadioButton& minusculas);

// The single-match rule after a search: two rows or more end the action
// silently with the first row current; exactly one clicks ok.
void RegraDeUmaLinha(db::Query& query, forms::TControl& ok);

// The title sort: query reopened in the order of the field, the hourglass
// shown meanwhile.
void OrdenaPorTitulo(db::Query& query, const QString& fieldName);

} // namespace orvex::lookup
