/*
 * Assembles the Oracle statements of the commission report, and of the documents behind its
 * figures, from shared lists of SQL lines. An invoiced branch and a settled branch yield the same
 * columns, each with 0 for the figures only the other one knows; SummedByRateAndTable() stacks and
 * sums them, and the two report statements wrap that in their own select list and order. The two
 * detail statements instead cut the FROM and WHERE lines out of one branch and put their own
 * columns in front. A change to a branch's joins or filters therefore reaches the report and its
 * details together, and the way a branch is split into lines matters.
 */
#include "reports/ComissoesSql.h"

#include <algorithm>

namespace orvex::reports {

namespace {

// The sales-team filter, on the team code column given.
QString TeamClause(const QString& column)
{
    // With :filtrar_equipe 0 the first half is true and the list is ignored; with 1 the code must
    // be in the list, so an empty list gives no rows. The text opens with "and", so it has to
    // follow an existing condition.
    return QStringLiteral("   and ((:filtrar_equipe = 0) or ((:filtrar_equipe = 1) and (%1 in "
                          "(select c.caracter from orvex.clausula_in c where c.chave = 10))))")
        .arg(column);
}

// Inline view fu: the sales teams of the database user, with whether he
// sees every order of the team (visualiza_pedido_equipe = 1) or only those
// he keyed in himself.
QStringList UserTeams()
{
    // "user" is Oracle's name for the session's database user, so the rows depend on who is
    // connected. The last line ends without a comma: the view must stay the last entry of the FROM
    // list it is added to. SourcesAndConditions() looks for keywords at the start of lines, so a
    // line here starting with "group by" would cut a branch short in the detail statements.
    return {
        QStringLiteral("               (select evu.id_equipe_venda,"),
        QStringLiteral("                       evu.visualiza_pedido_equipe,"),
        QStringLiteral("                       e.codigo_equipe_venda,"),
        QStringLiteral("                       e.descricao descricao_equipe_venda"),
        QStringLiteral("                  from ORVEX_RH.FUNCIONARIO f,"),
        QStringLiteral("                       ORVEX_VEN.EQUIPE_VENDA_USUARIO evu,"),
        QStringLiteral("                       ORVEX_VEN.EQUIPE_VENDA e"),
        QStringLiteral("                 where f.username   = user"),
        QStringLiteral("                   and evu.username = f.username"),
        QStringLiteral("                   and e.id_equipe_venda = evu.id_equipe_venda) fu"),
    };
}

// The order pd is visible to the user: it belongs to one of his teams (fu),
// and he sees the whole team's orders or keyed this one in himself.
QStringList OrderVisibleToUser()
{
    // With visualiza_pedido_equipe 1 the decode returns the order's own usuario_digitacao, so the
    // column is compared with itself and passes; with any other value it is compared with the
    // session user. An order whose usuario_digitacao is null fails either way, since null equals
    // nothing in SQL. The lines rely on the aliases pd and fu of the surrounding statement.
    return {
        QStringLiteral("           and pd.id_equipe_venda          is not null"),
        QStringLiteral("           and pd.id_equipe_venda          = fu.id_equipe_venda"),
        QStringLiteral("           and pd.usuario_digitacao        = "
                       "decode(fu.visualiza_pedido_equipe,1,pd.usuario_digitacao,user)"),
    };
}

// Branch 1: invoice items of the orders of the user's teams, invoiced in the
// period.
QStringList InvoicedBranch()
{
    // The columns must keep the order they have in SettledBranch(), because union all pairs them
    // by position. The value is price times quantity for unit 'U' and price times weight
    // otherwise: 10 pieces weighing 25 at a price of 4 give 40 under 'U' and 100 under another
    // unit, and a null factor gives 0. The tables c and pr add no column here, but
    // ComissoesFaturadosSql() reads them from this FROM list.
    QStringList lines{
        QStringLiteral("        select fu.codigo_equipe_venda,"),
        QStringLiteral("               fu.descricao_equipe_venda,"),
        QStringLiteral("               pd.codigo_representante,"),
        QStringLiteral("               rp.razao_social nome_representante,"),
        QStringLiteral("               ip.comissao,"),
        QStringLiteral("               pd.sequencial_pedido,"),
        QStringLiteral(
            "               nvl(ip.sequencial_tabela_preco,pd.sequencial_tabela_preco) sequencial_tabela_preco,"),
        QStringLiteral("               tp.numero_tabela,"),
        QStringLiteral("               isp.quantidade quantidade_faturado,"),
        QStringLiteral("               isp.peso peso_faturado,"),
        QStringLiteral("               0 quantidade_recebido,"),
        QStringLiteral("               0 peso_recebido,"),
        QStringLiteral("               nvl((decode(isp.tipo_unidade_medida,'U', isp.quantidade, isp.peso) * "
                       "isp.valor_unitario),0) valor_faturado,"),
        QStringLiteral("               0 valor_recebido,"),
        QStringLiteral("               0 valor_comissao"),
        QStringLiteral("          from ORVEX_FIN.REPRESENTANTE re,"),
        QStringLiteral("               ORVEX_FIN.CLIENTE c,"),
        QStringLiteral("               ORVEX_VEN.PRODUTO pr,"),
        QStringLiteral("               ORVEX_VEN.ITEM_SAIDA_PRODUTO isp,"),
        QStringLiteral("               ORVEX_FIN.REGIAO_VENDA rv,"),
        QStringLiteral("               ORVEX_VEN.PEDIDO pd,"),
        QStringLiteral("               ORVEX_VEN.ITEM_PEDIDO ip,"),
        QStringLiteral("               ORVEX_FIS.EMPRESA emp,"),
        QStringLiteral("               ORVEX_MAT.NOTA_SAIDA ns,"),
        QStringLiteral("               ORVEX_FIN.REPRESENTANTE rp,"),
        QStringLiteral("               ORVEX_VEN.TABELA_PRECO tp,"),
    };
    // The list above ends with a comma and this view closes it, so further tables go before this
    // point.
    lines += UserTeams();
    // An item's own price table takes precedence over the order's, and the join to tp repeats the
    // expression of the select list so that numero_tabela belongs to the table shown. A note whose
    // situacao is null is left out along with 'C' and 'R', because "not in" is not true for null.
    lines += QStringList{
        QStringLiteral("         where ns.codigo_empresa           = emp.codigo_empresa"),
        QStringLiteral("           and ns.sequencial_nota_saida    = isp.sequencial_nota_saida"),
        QStringLiteral("           and ns.sequencial_pedido        = pd.sequencial_pedido"),
        QStringLiteral("           and pd.codigo_representante     = re.codigo_representante"),
        QStringLiteral("           and ns.codigo_cliente           = c.codigo_cliente"),
        QStringLiteral("           and isp.sequencial_produto      = pr.sequencial_produto"),
        QStringLiteral("           and pd.sequencial_regiao_venda  = rv.sequencial_regiao_venda"),
        QStringLiteral("           and rp.codigo_representante     = pd.codigo_representante"),
        QStringLiteral("           and ip.sequencial_pedido        = pd.sequencial_pedido"),
        QStringLiteral("           and ip.sequencial_produto       = isp.sequencial_produto"),
        QStringLiteral(
            "           and tp.sequencial_tabela_preco  = nvl(ip.sequencial_tabela_preco,pd.sequencial_tabela_preco)"),
        QStringLiteral("           and ns.situacao not in ('C','R')"),
    };
    lines += OrderVisibleToUser();
    // With :codigo_representante 0 the decode returns the column itself, which lets every agent
    // through; another value must match exactly. The period is tested on the order's
    // data_faturamento, not on a date of the invoice, and includes both end dates.
    lines += QStringList{
        QStringLiteral("           and pd.codigo_empresa = :codigo_empresa"),
        QStringLiteral("           and pd.codigo_representante = decode(:codigo_representante,0, "
                       "pd.codigo_representante, :codigo_representante)"),
        QStringLiteral("           and pd.data_faturamento between :data_inicial and :data_final"),
        QStringLiteral("        ") + TeamClause(QStringLiteral("fu.codigo_equipe_venda")),
    };
    return lines;
}

// Branch 2: settlements, one row per order with current-account movements
// dated in the period, on the orders the user may see as in branch 1.
QStringList SettledBranch()
{
    // The received quantity and weight are grouped on rather than summed, so several movements of
    // one group count them once. For a group with quantity 100, a 'C' movement of base 300 and
    // another of base 50 under a different operacao give one row with quantity 100 and
    // valor_recebido 250. Joining the movements without this grouping would count the 100 twice.
    QStringList lines{
        QStringLiteral("        select v.codigo_equipe_venda,"),
        QStringLiteral("               v.descricao_equipe_venda,"),
        QStringLiteral("               v.codigo_representante,"),
        QStringLiteral("               v.nome_representante,"),
        QStringLiteral("               v.comissao,"),
        QStringLiteral("               v.sequencial_pedido,"),
        QStringLiteral("               v.sequencial_tabela_preco,"),
        QStringLiteral("               t.numero_tabela,"),
        QStringLiteral("               0 quantidade_faturado,"),
        QStringLiteral("               0 peso_faturado,"),
        QStringLiteral("               v.quantidade_recebido,"),
        QStringLiteral("               v.peso_recebido,"),
        QStringLiteral("               0 valor_faturado,"),
        QStringLiteral("               sum(case when ec.operacao = 'C' then c.valor_base else c.valor_base * (-1) end) "
                       "valor_recebido,"),
        QStringLiteral(
            "               sum(case when ec.operacao = 'C' then c.valor else c.valor * (-1)end) valor_comissao"),
        QStringLiteral("          from ORVEX_FIN.CONTA_CORRENTE_AGENTE c,"),
        QStringLiteral("               orvex_ven.v_pedidos_faturados v,"),
        QStringLiteral("               ORVEX_FIN.ESPECIE_COMISSAO ec,"),
        QStringLiteral("               ORVEX_VEN.TABELA_PRECO t,"),
        QStringLiteral("               ORVEX_VEN.PEDIDO pd,"),
    };
    lines += UserTeams();
    // A movement has to match both the order and the title of a row of v, not the order alone. The
    // order pd is joined for the visibility rules that follow, and ComissoesLiquidadosSql() also
    // takes the order number from it.
    lines += QStringList{
        QStringLiteral("         where c.sequencial_especie_comissao = ec.sequencial_especie_comissao"),
        QStringLiteral("           and c.sequencial_pedido = v.sequencial_pedido"),
        QStringLiteral("           and v.sequencial_tabela_preco = t.sequencial_tabela_preco"),
        QStringLiteral("           and c.sequencial_titulo_liberacao = v.sequencial_titulo_receber"),
        QStringLiteral("           and pd.sequencial_pedido = v.sequencial_pedido"),
    };
    lines += OrderVisibleToUser();
    // Oracle requires each selected column outside the sums to appear in the GROUP BY, so a new
    // plain column goes in both lists. The invoiced quantity and weight are grouped on although
    // the select list gives 0 for them, so rows of v that differ in them stay apart at this level.
    lines += QStringList{
        QStringLiteral("           and v.codigo_empresa = :codigo_empresa"),
        QStringLiteral("           and v.codigo_representante = decode(:codigo_representante,0, "
                       "v.codigo_representante, :codigo_representante)"),
        QStringLiteral("           and c.data between :data_inicial and :data_final"),
        QStringLiteral("        ") + TeamClause(QStringLiteral("v.codigo_equipe_venda")),
        QStringLiteral("         group by v.codigo_equipe_venda,"),
        QStringLiteral("                  v.descricao_equipe_venda,"),
        QStringLiteral("                  v.codigo_representante,"),
        QStringLiteral("                  v.nome_representante,"),
        QStringLiteral("                  v.comissao,"),
        QStringLiteral("                  v.sequencial_pedido,"),
        QStringLiteral("                  v.sequencial_tabela_preco,"),
        QStringLiteral("                  t.numero_tabela,"),
        QStringLiteral("                  v.quantidade_faturado,"),
        QStringLiteral("                  v.peso_faturado,"),
        QStringLiteral("                  v.quantidade_recebido,"),
        QStringLiteral("                  v.peso_recebido"),
    };
    return lines;
}

// Level Z: both branches summed per team, agent, rate and price table, so
// that invoicing and settlement of the same combination meet in one row.
// Ends with the alias z.
QStringList SummedByRateAndTable()
{
    // Starts at the FROM keyword, so the caller puts its select list in front and reads the
    // columns through z. A combination invoiced for 100 in one branch and settled for 80 in the
    // other comes out as one row with both figures, while one found in a single branch keeps 0 for
    // the other side. They meet only if all the grouping columns agree, names and descriptions
    // included.
    QStringList lines{
        QStringLiteral("  from (select x.codigo_equipe_venda,"),
        QStringLiteral("               x.descricao_equipe_venda,"),
        QStringLiteral("               x.codigo_representante,"),
        QStringLiteral("               x.nome_representante,"),
        QStringLiteral("               x.comissao,"),
        QStringLiteral("               x.sequencial_tabela_preco,"),
        QStringLiteral("               x.numero_tabela,"),
        QStringLiteral("               sum(x.valor_faturado) valor_faturado,"),
        QStringLiteral("               sum(x.quantidade_faturado) quantidade_faturado,"),
        QStringLiteral("               sum(x.peso_faturado) peso_faturado,"),
        QStringLiteral("               sum(x.quantidade_recebido) quantidade_recebido,"),
        QStringLiteral("               sum(x.peso_recebido) peso_recebido,"),
        QStringLiteral("               sum(x.valor_recebido) valor_recebido,"),
        QStringLiteral("               sum(x.valor_comissao) valor_comissao"),
        QStringLiteral("          from ("),
    };
    lines += InvoicedBranch();
    // A plain union would drop equal rows, and two invoice items with the same figures would then
    // count as one.
    lines += QStringLiteral("        union all");
    lines += SettledBranch();
    lines += QStringList{
        QStringLiteral("               ) x"),
        QStringLiteral("         group by x.codigo_equipe_venda,"),
        QStringLiteral("                  x.descricao_equipe_venda,"),
        QStringLiteral("                  x.codigo_representante,"),
        QStringLiteral("                  x.nome_representante,"),
        QStringLiteral("                  x.comissao,"),
        QStringLiteral("                  x.sequencial_tabela_preco,"),
        QStringLiteral("                  x.numero_tabela) z"),
    };
    return lines;
}

// The FROM and WHERE lines of a branch: from its FROM line up to its GROUP
// BY, so that a statement over the same rows keeps the branch's sources,
// joins, filters and access rules exactly.
QStringList SourcesAndConditions(const QStringList& branch)
{
    // Trimming lets the lines be indented freely, but a keyword is recognised only at the start of
    // a list entry.
    auto starts = [](const QString& line, const char* word) {
        return line.trimmed().startsWith(QLatin1String(word), Qt::CaseInsensitive);
    };
    // The first match is the branch's own FROM, because its select list comes before it and has no
    // entry starting with that word; the FROM inside the fu view comes later.
    const auto from = std::find_if(branch.begin(), branch.end(), [&](const QString& l) { return starts(l, "from "); });
    // InvoicedBranch() has no GROUP BY, so the search runs to the end and all its conditions are
    // kept. For SettledBranch() it stops before the grouping, which gives back the single
    // movements. A branch without a FROM line would yield an empty list.
    const auto groupBy = std::find_if(from, branch.end(), [&](const QString& l) { return starts(l, "group by"); });
    return QStringList(from, groupBy);
}

// The line (or lines) of Q_Relatorio drilled into: :linha_nivel 1 takes the
// team's lines, 2 the agent's lines in the team, 3 the one line of the
// rate and price table.
QStringList LineClause(const QString& team, const QString& agent, const QString& rate, const QString& table)
{
    // A level below the one named in a line makes its first half true, which switches the
    // comparison off: at level 2 the team and the agent must match, while rate and price table are
    // free. The arguments must be the expressions the branch selects for those columns, or the
    // details would not add up to the report line. The lines open with "and", so they go after the
    // WHERE conditions.
    return {
        QStringLiteral("           and %1 = :linha_equipe").arg(team),
        QStringLiteral("           and (:linha_nivel < 2 or %1 = :linha_representante)").arg(agent),
        QStringLiteral("           and (:linha_nivel < 3 or %1 = :linha_aliquota)").arg(rate),
        QStringLiteral("           and (:linha_nivel < 3 or %1 = :linha_tabela)").arg(table),
    };
}

} // namespace

QStringList ComissoesRelatorioSql()
{
    // The column id_equipe_venda carries the team code here, not the team's id. The window in
    // quantidade_aliquotas orders by its own partition columns, so all rows of a partition are
    // peers and each gets the full count: an agent with three rate and price table rows in a team
    // has 3 on every one of them.
    QStringList lines{
        QStringLiteral("select z.codigo_equipe_venda,"),
        QStringLiteral("       z.codigo_equipe_venda id_equipe_venda,"),
        QStringLiteral("       z.descricao_equipe_venda equipe,"),
        QStringLiteral("       z.codigo_representante,"),
        QStringLiteral("       z.codigo_representante||' '||z.nome_representante agente,"),
        QStringLiteral("       z.comissao aliquota_comissao,"),
        QStringLiteral("       z.sequencial_tabela_preco,"),
        QStringLiteral("       z.numero_tabela,"),
        QStringLiteral("       z.quantidade_faturado,"),
        QStringLiteral("       z.peso_faturado,"),
        QStringLiteral("       z.valor_faturado,"),
        QStringLiteral("       z.quantidade_recebido,"),
        QStringLiteral("       z.peso_recebido,"),
        QStringLiteral("       z.valor_recebido,"),
        QStringLiteral("       z.valor_comissao,"),
        QStringLiteral("       count(*)over(partition by z.codigo_equipe_venda, z.codigo_representante order by "
                       "z.codigo_equipe_venda, z.codigo_representante) quantidade_aliquotas"),
    };
    lines += SummedByRateAndTable();
    // Converting the code sorts team 9 before team 10, where text order would reverse them; a code
    // that is not a number makes the statement fail.
    lines += QStringLiteral(" order by to_number(z.codigo_equipe_venda), z.codigo_representante, z.numero_tabela");
    return lines;
}

QStringList ComissoesResumoSql()
{
    // The rate is worked out from the totals, not averaged over the lines: commissions of 30 on
    // 1000 and 10 on 3000 give 40 / 4000, or 1 percent, where the mean of the two rates would be
    // higher. The case avoids a division by zero when nothing was received or the signed movements
    // cancel out.
    QStringList lines{
        QStringLiteral("select z.numero_tabela,"),
        QStringLiteral("       sum(z.quantidade_faturado) quantidade_faturado,"),
        QStringLiteral("       sum(z.peso_faturado) peso_faturado,"),
        QStringLiteral("       sum(z.valor_faturado) valor_faturado,"),
        QStringLiteral("       sum(z.quantidade_recebido) quantidade_recebido,"),
        QStringLiteral("       sum(z.peso_recebido) peso_recebido,"),
        QStringLiteral("       sum(z.valor_recebido) valor_recebido,"),
        QStringLiteral("       sum(z.valor_comissao) valor_comissao,"),
        QStringLiteral("       case when sum(z.valor_recebido) = 0 then 0 else (sum(z.valor_comissao) / "
                       "sum(z.valor_recebido))*100 end aliquota_comissao"),
    };
    lines += SummedByRateAndTable();
    // Grouping is by table number alone, so price tables with different sequencial_tabela_preco
    // but the same number share a row.
    lines += QStringList{
        QStringLiteral(" group by z.numero_tabela"),
        QStringLiteral(" order by sum(z.valor_recebido) desc"),
    };
    return lines;
}

} // namespace orvex::reports

namespace orvex::reports {

QStringList ComissoesFaturadosSql()
{
    // The aliases are those of InvoicedBranch(), whose FROM list follows. The expression for valor
    // repeats the branch's valor_faturado and has to change along with it, or the items would no
    // longer sum to the report's figure.
    QStringList lines{
        QStringLiteral("select ns.numero_nota,"),
        QStringLiteral("       pd.numero_pedido,"),
        QStringLiteral("       pd.data_faturamento,"),
        QStringLiteral("       ns.codigo_cliente,"),
        QStringLiteral("       c.razao_social nome_cliente,"),
        QStringLiteral("       pr.codigo_produto,"),
        QStringLiteral("       pr.descricao produto,"),
        QStringLiteral("       isp.quantidade,"),
        QStringLiteral("       isp.peso,"),
        QStringLiteral("       isp.tipo_unidade_medida unidade,"),
        QStringLiteral("       isp.valor_unitario,"),
        QStringLiteral("       nvl((decode(isp.tipo_unidade_medida,'U', isp.quantidade, isp.peso) * "
                       "isp.valor_unitario),0) valor"),
    };
    lines += SourcesAndConditions(InvoicedBranch());
    // The price table argument is the same nvl the branch selects: an item without its own table
    // is found under the order's table, as in the report.
    lines += LineClause(QStringLiteral("fu.codigo_equipe_venda"), QStringLiteral("pd.codigo_representante"),
                        QStringLiteral("ip.comissao"),
                        QStringLiteral("nvl(ip.sequencial_tabela_preco,pd.sequencial_tabela_preco)"));
    lines += QStringList{
        QStringLiteral("/* Clausula WHERE */"),
        QStringLiteral("/* Clausula ORDER BY */"),
        QStringLiteral(" order by pd.data_faturamento, ns.numero_nota, isp.sequencial_item_saida"),
    };
    return lines;
}

QStringList ComissoesLiquidadosSql()
{
    // The signs follow SettledBranch(), so a movement of 50 whose operacao is not 'C' shows as -50
    // and the column adds up to the report's valor_recebido or valor_comissao.
    QStringList lines{
        QStringLiteral("select c.data,"),
        QStringLiteral("       tr.numero_titulo,"),
        QStringLiteral("       pd.numero_pedido,"),
        QStringLiteral("       ec.descricao especie_comissao,"),
        QStringLiteral("       ec.operacao,"),
        QStringLiteral("       case when ec.operacao = 'C' then c.valor_base else c.valor_base * (-1) end valor_base,"),
        QStringLiteral("       case when ec.operacao = 'C' then c.valor else c.valor * (-1) end valor_comissao"),
    };
    // Entry 0 is the line with the FROM keyword and its first table, ending in a comma, so the
    // title table goes in as entry 1. Appending it at the end would put it among the WHERE
    // conditions.
    QStringList sources = SourcesAndConditions(SettledBranch());
    // The receivable title the movement released, for its number.
    sources.insert(1, QStringLiteral("               ORVEX_FIN.TITULO_RECEBER tr,"));
    lines += sources;
    // The cut sources end inside the WHERE conditions, so the join of the inserted table can
    // simply follow them.
    lines += QStringLiteral("           and tr.sequencial_titulo_receber = c.sequencial_titulo_liberacao");
    lines += LineClause(QStringLiteral("v.codigo_equipe_venda"), QStringLiteral("v.codigo_representante"),
                        QStringLiteral("v.comissao"), QStringLiteral("v.sequencial_tabela_preco"));
    // The movement's own sequence number comes last in the order, to settle ties between movements
    // of one title on the same date.
    lines += QStringList{
        QStringLiteral("/* Clausula WHERE */"),
        QStringLiteral("/* Clausula ORDER BY */"),
        QStringLiteral(" order by c.data, tr.numero_titulo, c.sequencial_conta_corrente"),
    };
    return lines;
}

} // namespace orvex::reports
