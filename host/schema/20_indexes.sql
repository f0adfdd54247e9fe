-- Orvex host database: indexes (created after a bulk load).
-- The VEN111 plans they serve are written down in bench/bench_ven111.cpp.

-- VEN111 invoiced branch: the company's orders invoiced in the period,
-- then their invoices, invoice items and the matching order items.
-- These indexes carry every column the report reads of their table, so the
-- rows are read from the index alone. Each one holds the table's key right
-- after the searched columns: rows come in the order a lookup by the
-- searched columns alone gives, so the report's sums add up in the same
-- order (and to the same last digit) as without the extra columns.
CREATE INDEX orvex_ven__pedido_emp_fat   ON orvex_ven__pedido (codigo_empresa, data_faturamento, sequencial_pedido,
    id_equipe_venda, codigo_representante, usuario_digitacao, sequencial_regiao_venda, sequencial_tabela_preco);
CREATE INDEX orvex_mat__nota_saida_ped   ON orvex_mat__nota_saida (sequencial_pedido, sequencial_nota_saida,
    situacao, codigo_empresa, codigo_cliente);
CREATE INDEX orvex_ven__item_saida_nota  ON orvex_ven__item_saida_produto (sequencial_nota_saida, sequencial_item_saida,
    sequencial_produto, tipo_unidade_medida, quantidade, peso, valor_unitario);
-- (orvex_ven__item_pedido has UNIQUE (sequencial_pedido, sequencial_produto).
-- A covering index there would save a read per item, but with planner
-- statistics SQLite then reads the order items before the invoices, and
-- the sums come out in another order.)

-- VEN111 settled branch: movements dated in the period (read from the
-- index alone, as above), then their title.
CREATE INDEX orvex_fin__cca_data         ON orvex_fin__conta_corrente_agente (data, sequencial_conta_corrente,
    sequencial_pedido, sequencial_titulo_liberacao, sequencial_especie_comissao, valor_base, valor);
CREATE INDEX orvex_fin__titulo_nota      ON orvex_fin__titulo_receber (sequencial_nota_saida);
-- The same movements looked up by order. With the host's statistics
-- (25_statistics.sql) the settled branch starts from the movements of the
-- period above; without them (a database that could not be written) it
-- reaches them from the orders the user may see, each order's movements of
-- the period read from the index alone (in date order, as by the index
-- above), instead of scanning the period's movements once per order.
CREATE INDEX orvex_fin__cca_pedido       ON orvex_fin__conta_corrente_agente (sequencial_pedido, data,
    sequencial_conta_corrente, sequencial_titulo_liberacao, sequencial_especie_comissao, valor_base, valor);

-- Agent validation: an agent's orders in a company, newest first.
CREATE INDEX orvex_ven__pedido_rep       ON orvex_ven__pedido (codigo_representante, codigo_empresa);

-- Team and agent lookups by database user; team members by agent.
CREATE INDEX orvex_ven__evu_username     ON orvex_ven__equipe_venda_usuario (username);
CREATE INDEX orvex_ven__evm_rep          ON orvex_ven__equipe_venda_membro (codigo_representante);
CREATE INDEX orvex_fin__representante_ent ON orvex_fin__representante (id_entidade);
