-- Orvex host database: indexes (created after a bulk load).
-- The VEN111 plans they serve are written down in bench/bench_ven111.cpp.

-- VEN111 invoiced branch: the company's orders invoiced in the period,
-- then their invoices, invoice items and the matching order items.
CREATE INDEX orvex_ven__pedido_emp_fat   ON orvex_ven__pedido (codigo_empresa, data_faturamento);
CREATE INDEX orvex_mat__nota_saida_ped   ON orvex_mat__nota_saida (sequencial_pedido);
CREATE INDEX orvex_ven__item_saida_nota  ON orvex_ven__item_saida_produto (sequencial_nota_saida);
-- (orvex_ven__item_pedido has UNIQUE (sequencial_pedido, sequencial_produto).)

-- VEN111 settled branch: movements dated in the period, then their title.
CREATE INDEX orvex_fin__cca_data         ON orvex_fin__conta_corrente_agente (data);
CREATE INDEX orvex_fin__titulo_nota      ON orvex_fin__titulo_receber (sequencial_nota_saida);

-- Agent validation: an agent's orders in a company, newest first.
CREATE INDEX orvex_ven__pedido_rep       ON orvex_ven__pedido (codigo_representante, codigo_empresa);

-- Team and agent lookups by database user; team members by agent.
CREATE INDEX orvex_ven__evu_username     ON orvex_ven__equipe_venda_usuario (username);
CREATE INDEX orvex_ven__evm_rep          ON orvex_ven__equipe_venda_membro (codigo_representante);
CREATE INDEX orvex_fin__representante_ent ON orvex_fin__representante (id_entidade);
