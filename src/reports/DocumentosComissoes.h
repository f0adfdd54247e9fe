#pragma once
// The documents behind a figure of VEN111: the invoice items and the agent
// current-account movements that the detail statement sums into one line,
// into an agent's lines or into a team's lines, on the same filters and
// access rules as the report.

#include "platform/db/Query.h"
#include "reports/RelatorioComissoes.h"

#include <QString>

#include <optional>

namespace orvex::reports {

// The footers: what the documents add up to. For one line they equal its
// "Faturado" quantity, weight and value and its "Recebido" and "Comissão"
// values.
struct TotaisDocumentos {
    double QuantidadeFaturado = 0;
    double PesoFaturado = 0;
    double ValorFaturado = 0;
    double ValorRecebido = 0;
    double ValorComissao = 0;
};

class DocumentosComissoes {
public:
    DocumentosComissoes();

    // Closes both queries, binds the report's parameters and the line's and
    // opens Q_Faturados, then Q_Liquidados. The teams chosen for the report
    // must still be under key 10 of the scratch table.
    void Abrir(const ParametrosComissoes& Parametros, const LinhaComissoes& Linha);

    // Sums of the open queries, read from their first row on.
    TotaisDocumentos Totais();

    // One row per invoice item: NUMERO_NOTA, NUMERO_PEDIDO, DATA_FATURAMENTO,
    // CODIGO_CLIENTE, NOME_CLIENTE, CODIGO_PRODUTO, PRODUTO, QUANTIDADE,
    // PESO, UNIDADE, VALOR_UNITARIO, VALOR.
    orvex::db::Query Q_Faturados;
    // One row per current-account movement, signed as the report signs
    // them: DATA, NUMERO_TITULO, NUMERO_PEDIDO, ESPECIE_COMISSAO, OPERACAO,
    // VALOR_BASE, VALOR_COMISSAO.
    orvex::db::Query Q_Liquidados;
};

} // namespace orvex::reports
