/*
 * Builds the search and sort lines of a wrapped statement and applies the shared rules to the
 * query that runs it. Envolve lays down the two markers first; PlaceWhereLine and PlaceOrderBy
 * then find them by text and rewrite only their own part, so a search and a sort can follow each
 * other in either order. ColocaPesquisa only edits the SQL text, while OrdenaPorTitulo also opens
 * the query.
 */
#include "lookup/Pesquisa.h"

#include "platform/db/Query.h"
#include "platform/forms/Abort.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Cursor.h"

namespace orvex::lookup {

QStringList Operadores()
{
    return {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
            QStringLiteral("="),        QStringLiteral("<"),          QStringLiteral("<="),
            QStringLiteral(">"),        QStringLiteral(">="),         QStringLiteral("<>")};
}

QString Predicado(const QString& operador, const QString& valor)
{
    QString v = valor.trimmed();
    // Keeps a quote inside the literal: O'Neil becomes O''Neil, so "=" gives = 'O''Neil' instead
    // of a literal that ends after the O.
    v.replace(QLatin1Char('\''), QLatin1String("''"));
    if (operador == QLatin1String("Contendo"))
        return QStringLiteral("LIKE '%") + v + QStringLiteral("%' ");
    if (operador == QLatin1String("Iniciado"))
        return QStringLiteral("LIKE '") + v + QStringLiteral("%' ");
    if (operador == QLatin1String("Finalizado"))
        return QStringLiteral("LIKE '%") + v + QStringLiteral("' ");
    return operador + QStringLiteral(" '") + v + QStringLiteral("' ");
}

TCaixa CaixaEscolhida(bool maiusculas, bool minusculas)
{
    // Capitals win when both flags are set; neither flag means the text is compared as typed.
    return maiusculas ? TCaixa::Maiusculas : minusculas ? TCaixa::Minusculas : TCaixa::Identico;
}

QString QuotedName(const QString& name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString WhereLine(const QString& coluna, const QString& operador, const QString& texto, TCaixa caixa)
{
    const QString q = QuotedName(coluna);
    QString valor = texto;
    QString expressao = q;
    switch (caixa) {
    case TCaixa::Maiusculas:
        // Value and column must be folded the same way, or mixed-case data would not match: "Ana"
        // in capitals compares Upper("col") with 'ANA'.
        valor = texto.toUpper();
        expressao = QStringLiteral("Upper(") + q + QLatin1Char(')');
        break;
    case TCaixa::Minusculas:
        valor = texto.toLower();
        expressao = QStringLiteral("Lower(") + q + QLatin1Char(')');
        break;
    case TCaixa::Identico:
        break;
    }
    return QStringLiteral("WHERE ") + expressao + QLatin1Char(' ') + Predicado(operador, valor);
}

void Envolve(db::SqlLines& sql, const QString& abertura, const QString& instrucao, const QString& fechamento)
{
    sql.Clear();
    sql.Add(abertura);
    sql.Add(instrucao);
    sql.Add(fechamento);
    sql.Add(WhereMarker);
    sql.Add(OrderByMarker);
}

int MarkerLine(const db::SqlLines& sql, const QString& marker)
{
    int found = 0;
    for (int i = 0; i < sql.Count(); ++i)
        if (sql[i].contains(marker))
            found = i;
    return found;
}

void PlaceWhereLine(db::SqlLines& sql, const QString& whereLine)
{
    const int w = MarkerLine(sql, WhereMarker);
    const int o = MarkerLine(sql, OrderByMarker);
    // Deleting at w pulls the next line up, so the index stays fixed. With markers at 3 and 5, two
    // deletions remove the WHERE marker and the old condition, and the ORDER BY marker moves to 3;
    // the two inserts put it back at 5.
    for (int i = 0; i < o - w; ++i)
        sql.Delete(w);
    sql.Insert(w, WhereMarker);
    sql.Insert(w + 1, whereLine);
}

void PlaceOrderBy(db::SqlLines& sql, const QString& fieldName)
{
    const int o = MarkerLine(sql, OrderByMarker);
    // Drops an earlier sort together with its marker, so repeated sorts do not pile up. The WHERE
    // line lies above and survives.
    while (sql.Count() > o)
        sql.Delete(o);
    sql.Add(OrderByMarker);
    sql.Add(QStringLiteral("ORDER BY ") + QuotedName(fieldName));
}

int CountUpToTwo(db::Query& query)
{
    if (query.IsEmpty())
        return 0;
    query.First();
    int steps = 0;
    while (!query.Eof()) {
        query.Next();
        if (++steps == 2) {
            query.First();
            return 2;
        }
    }
    return steps;
}

FechaAoSair::~FechaAoSair() { m_query.Close(); }

void ColocaPesquisa(db::SqlLines& sql, const forms::TComboBox& coluna, const forms::TComboBox& operador,
                    const forms::TEdit& texto, const forms::TRadioButton& maiusculas,
                    const forms::TRadioButton& minusculas)
{
    const TCaixa caixa = CaixaEscolhida(maiusculas.Checked(), minusculas.Checked());
    PlaceWhereLine(sql, WhereLine(coluna.Text(), operador.Text(), texto.Text(), caixa));
}

void RegraDeUmaLinha(db::Query& query, forms::TControl& ok)
{
    switch (CountUpToTwo(query)) {
    case 2:
        forms::Abort();
    case 1:
        // Reached with exactly one row; an empty result takes the default branch and leaves the
        // dialog waiting.
        ok.Click();
        break;
    default:
        break;
    }
}

void OrdenaPorTitulo(db::Query& query, const QString& fieldName)
{
    forms::TWaitCursor wait;
    // The SQL must carry the new order before Open runs it.
    PlaceOrderBy(query.SQL(), fieldName);
    query.Open();
}

} // namespace orvex::lookup
