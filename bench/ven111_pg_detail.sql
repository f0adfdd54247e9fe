-- VEN111 detail statement (the report's Q_Relatorio) in PostgreSQL's dialect,
-- translated by hand from src/reports/ComissoesSql.cpp for bench/ven111_pg.sh
-- until the engine's translator writes PostgreSQL: nvl -> coalesce, decode
-- -> case, user -> orvex.usuario(), to_number -> ::numeric; the parameters
-- come as psql variables.
select z.codigo_equipe_venda,
       z.codigo_equipe_venda id_equipe_venda,
       z.descricao_equipe_venda equipe,
       z.codigo_representante,
       z.codigo_representante||' '||z.nome_representante agente,
       z.comissao aliquota_comissao,
       z.sequencial_tabela_preco,
       z.numero_tabela,
       z.quantidade_faturado,
       z.peso_faturado,
       z.valor_faturado,
       z.quantidade_recebido,
       z.peso_recebido,
       z.valor_recebido,
       z.valor_comissao,
       count(*)over(partition by z.codigo_equipe_venda, z.codigo_representante order by z.codigo_equipe_venda, z.codigo_representante) quantidade_aliquotas
  from (select x.codigo_equipe_venda,
               x.descricao_equipe_venda,
               x.codigo_representante,
               x.nome_representante,
               x.comissao,
               x.sequencial_tabela_preco,
               x.numero_tabela,
               sum(x.valor_faturado) valor_faturado,
               sum(x.quantidade_faturado) quantidade_faturado,
               sum(x.peso_faturado) peso_faturado,
               sum(x.quantidade_recebido) quantidade_recebido,
               sum(x.peso_recebido) peso_recebido,
               sum(x.valor_recebido) valor_recebido,
               sum(x.valor_comissao) valor_comissao
          from (
        select fu.codigo_equipe_venda,
               fu.descricao_equipe_venda,
               pd.codigo_representante,
               rp.razao_social nome_representante,
               ip.comissao,
               pd.sequencial_pedido,
               coalesce(ip.sequencial_tabela_preco,pd.sequencial_tabela_preco) sequencial_tabela_preco,
               tp.numero_tabela,
               isp.quantidade quantidade_faturado,
               isp.peso peso_faturado,
               0 quantidade_recebido,
               0 peso_recebido,
               coalesce((case isp.tipo_unidade_medida when 'U' then isp.quantidade else isp.peso end * isp.valor_unitario),0) valor_faturado,
               0 valor_recebido,
               0 valor_comissao
          from ORVEX_FIN.REPRESENTANTE re,
               ORVEX_FIN.CLIENTE c,
               ORVEX_VEN.PRODUTO pr,
               ORVEX_VEN.ITEM_SAIDA_PRODUTO isp,
               ORVEX_FIN.REGIAO_VENDA rv,
               ORVEX_VEN.PEDIDO pd,
               ORVEX_VEN.ITEM_PEDIDO ip,
               ORVEX_FIS.EMPRESA emp,
               ORVEX_MAT.NOTA_SAIDA ns,
               ORVEX_FIN.REPRESENTANTE rp,
               ORVEX_VEN.TABELA_PRECO tp,
               (select evu.id_equipe_venda,
                       evu.visualiza_pedido_equipe,
                       e.codigo_equipe_venda,
                       e.descricao descricao_equipe_venda
                  from ORVEX_RH.FUNCIONARIO f,
                       ORVEX_VEN.EQUIPE_VENDA_USUARIO evu,
                       ORVEX_VEN.EQUIPE_VENDA e
                 where f.username   = orvex.usuario()
                   and evu.username = f.username
                   and e.id_equipe_venda = evu.id_equipe_venda) fu
         where ns.codigo_empresa           = emp.codigo_empresa
           and ns.sequencial_nota_saida    = isp.sequencial_nota_saida
           and ns.sequencial_pedido        = pd.sequencial_pedido
           and pd.codigo_representante     = re.codigo_representante
           and ns.codigo_cliente           = c.codigo_cliente
           and isp.sequencial_produto      = pr.sequencial_produto
           and pd.sequencial_regiao_venda  = rv.sequencial_regiao_venda
           and rp.codigo_representante     = pd.codigo_representante
           and ip.sequencial_pedido        = pd.sequencial_pedido
           and ip.sequencial_produto       = isp.sequencial_produto
           and tp.sequencial_tabela_preco  = coalesce(ip.sequencial_tabela_preco,pd.sequencial_tabela_preco)
           and ns.situacao not in ('C','R')
           and pd.id_equipe_venda          is not null
           and pd.id_equipe_venda          = fu.id_equipe_venda
           and pd.usuario_digitacao        = case fu.visualiza_pedido_equipe when 1 then pd.usuario_digitacao else orvex.usuario() end
           and pd.codigo_empresa = :codigo_empresa
           and pd.codigo_representante = case :codigo_representante when 0 then pd.codigo_representante else :codigo_representante end
           and pd.data_faturamento between :'data_inicial'::timestamp and :'data_final'::timestamp
           and ((:filtrar_equipe = 0) or ((:filtrar_equipe = 1) and (fu.codigo_equipe_venda in (select c.caracter from orvex.clausula_in c where c.chave = 10))))
        union all
        select v.codigo_equipe_venda,
               v.descricao_equipe_venda,
               v.codigo_representante,
               v.nome_representante,
               v.comissao,
               v.sequencial_pedido,
               v.sequencial_tabela_preco,
               t.numero_tabela,
               0 quantidade_faturado,
               0 peso_faturado,
               v.quantidade_recebido,
               v.peso_recebido,
               0 valor_faturado,
               sum(case when ec.operacao = 'C' then c.valor_base else c.valor_base * (-1) end) valor_recebido,
               sum(case when ec.operacao = 'C' then c.valor else c.valor * (-1)end) valor_comissao
          from ORVEX_FIN.CONTA_CORRENTE_AGENTE c,
               orvex_ven.v_pedidos_faturados v,
               ORVEX_FIN.ESPECIE_COMISSAO ec,
               ORVEX_VEN.TABELA_PRECO t
         where c.sequencial_especie_comissao = ec.sequencial_especie_comissao
           and c.sequencial_pedido = v.sequencial_pedido
           and v.sequencial_tabela_preco = t.sequencial_tabela_preco
           and c.sequencial_titulo_liberacao = v.sequencial_titulo_receber
           and v.codigo_empresa = :codigo_empresa
           and v.codigo_representante = case :codigo_representante when 0 then v.codigo_representante else :codigo_representante end
           and c.data between :'data_inicial'::timestamp and :'data_final'::timestamp
           and ((:filtrar_equipe = 0) or ((:filtrar_equipe = 1) and (v.codigo_equipe_venda in (select c.caracter from orvex.clausula_in c where c.chave = 10))))
         group by v.codigo_equipe_venda,
                  v.descricao_equipe_venda,
                  v.codigo_representante,
                  v.nome_representante,
                  v.comissao,
                  v.sequencial_pedido,
                  v.sequencial_tabela_preco,
                  t.numero_tabela,
                  v.quantidade_faturado,
                  v.peso_faturado,
                  v.quantidade_recebido,
                  v.peso_recebido
               ) x
         group by x.codigo_equipe_venda,
                  x.descricao_equipe_venda,
                  x.codigo_representante,
                  x.nome_representante,
                  x.comissao,
                  x.sequencial_tabela_preco,
                  x.numero_tabela) z
 order by z.codigo_equipe_venda::numeric, z.codigo_representante, z.numero_tabela
;
