#pragma once

#include <QStringList>

// Statements of report VEN111 (commission analysis, invoiced vs settled),
// in the Oracle dialect, one list entry per line. Both take the named
// parameters :codigo_empresa, :codigo_representante (0 = all agents),
// :data_inicial, :data_final (dates without time) and :filtrar_equipe
// (1 = only the sales teams listed in orvex.clausula_in under key 10).
namespace orvex::reports {

// Q_Relatorio: one row per sales team, agent, commission rate and price
// table, with the invoiced and the settled figures side by side.
QStringList ComissoesRelatorioSql();

// QResumo: one row per price table, largest received value first.
QStringList ComissoesResumoSql();

// The documents behind Q_Relatorio's figures, on the same sources, filters
// and access rules, for the lines named by :linha_nivel (1 a team's lines,
// 2 an agent's lines in the team, 3 one line), :linha_equipe (team code),
// :linha_representante, :linha_aliquota and :linha_tabela
// (sequencial_tabela_preco). Both end with the WHERE and ORDER BY markers,
// so that a grid's column-title sort can replace their order.
//
// The invoice items that the invoicing branch sums: one row each.
QStringList ComissoesFaturadosSql();
// The agent current-account movements that the settlement branch sums:
// one row each, base value and commission signed as the report signs them
// (operation "C" added, any other subtracted).
QStringList ComissoesLiquidadosSql();

} // namespace orvex::reports
