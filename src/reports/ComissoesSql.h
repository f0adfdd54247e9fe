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

} // namespace orvex::reports
