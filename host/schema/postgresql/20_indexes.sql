-- Orvex host database on PostgreSQL: indexes (created after a bulk load),
-- the same as ../20_indexes.sql.
CREATE INDEX pedido_emp_fat    ON orvex_ven.pedido (codigo_empresa, data_faturamento);
CREATE INDEX nota_saida_ped    ON orvex_mat.nota_saida (sequencial_pedido);
CREATE INDEX item_saida_nota   ON orvex_ven.item_saida_produto (sequencial_nota_saida);
CREATE INDEX cca_data          ON orvex_fin.conta_corrente_agente (data);
CREATE INDEX titulo_nota       ON orvex_fin.titulo_receber (sequencial_nota_saida);
CREATE INDEX pedido_rep        ON orvex_ven.pedido (codigo_representante, codigo_empresa);
CREATE INDEX evu_username      ON orvex_ven.equipe_venda_usuario (username);
CREATE INDEX evm_rep           ON orvex_ven.equipe_venda_membro (codigo_representante);
CREATE INDEX representante_ent ON orvex_fin.representante (id_entidade);
