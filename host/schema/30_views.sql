-- Orvex host database: views.

-- Entities as the sales system shows them.
CREATE VIEW orvex_ven__v_entidade AS
SELECT e.id_entidade,
       e.nome,
       e.cpf_cnpj,
       e.tipo_pessoa
  FROM orvex__entidade e;

-- orvex_ven.v_pedidos_faturados: invoiced orders as finance settles them.
-- One row per receivable title of an order whose invoice is valid (not in
-- situation 'C' cancelled or 'R' refused/returned), with the order's company,
-- sales team and agent, and the title's commission rate and price table.
--   quantidade_faturado, peso_faturado: the goods the title pays for;
--   quantidade_recebido, peso_recebido: the same goods, counted as received
--     once a current-account movement releases the title
--     (orvex_fin.conta_corrente_agente.sequencial_titulo_liberacao).
-- Orders without a sales team are not commission business and stay out.
CREATE VIEW orvex_ven__v_pedidos_faturados AS
SELECT pd.sequencial_pedido,
       pd.codigo_empresa,
       ev.codigo_equipe_venda,
       ev.descricao              AS descricao_equipe_venda,
       pd.codigo_representante,
       re.razao_social           AS nome_representante,
       tr.comissao,
       tr.sequencial_tabela_preco,
       tr.sequencial_titulo_receber,
       ns.sequencial_nota_saida,
       pd.data_faturamento,
       tr.quantidade             AS quantidade_faturado,
       tr.peso                   AS peso_faturado,
       tr.quantidade             AS quantidade_recebido,
       tr.peso                   AS peso_recebido
  FROM orvex_fin__titulo_receber tr
  JOIN orvex_mat__nota_saida ns      ON ns.sequencial_nota_saida = tr.sequencial_nota_saida
  JOIN orvex_ven__pedido pd          ON pd.sequencial_pedido = tr.sequencial_pedido
  JOIN orvex_ven__equipe_venda ev    ON ev.id_equipe_venda = pd.id_equipe_venda
  JOIN orvex_fin__representante re   ON re.codigo_representante = pd.codigo_representante
 WHERE ns.situacao NOT IN ('C','R');
