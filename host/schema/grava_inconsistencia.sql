-- orvex_fis.pkg_inconsistencia_contabil.grava_inconsistencia: the checks of
-- the pending accounting postings, one inconsistency per failed check, in
-- posting order, replacing the session's earlier ones. The SQLite host runs
-- it as it is; on PostgreSQL it is the body of the PL/pgSQL function, with
-- the schema names.
DELETE FROM orvex_fis__inconsistencia_contabilizacao;
INSERT INTO orvex_fis__inconsistencia_contabilizacao
       (codigo_empresa, data, chave, especie, documento, descricao_erro)
SELECT codigo_empresa, data, chave, especie, documento, descricao
  FROM (SELECT p.*, 1 AS ordem, 'Conta débito não informada.' AS descricao
          FROM orvex_fis__contabilizacao_pendente p
         WHERE coalesce(trim(p.conta_debito), '') = ''
        UNION ALL
        SELECT p.*, 2, 'Conta crédito não informada.'
          FROM orvex_fis__contabilizacao_pendente p
         WHERE coalesce(trim(p.conta_credito), '') = ''
        UNION ALL
        SELECT p.*, 3, 'Conta débito ' || p.conta_debito || ' não cadastrada no plano de contas da empresa '
                       || p.codigo_empresa || '.'
          FROM orvex_fis__contabilizacao_pendente p
         WHERE coalesce(trim(p.conta_debito), '') <> ''
           AND NOT EXISTS (SELECT 1 FROM orvex_fis__plano_contas pc
                            WHERE pc.codigo_empresa = p.codigo_empresa AND pc.conta = p.conta_debito)
        UNION ALL
        SELECT p.*, 4, 'Conta crédito ' || p.conta_credito || ' não cadastrada no plano de contas da empresa '
                       || p.codigo_empresa || '.'
          FROM orvex_fis__contabilizacao_pendente p
         WHERE coalesce(trim(p.conta_credito), '') <> ''
           AND NOT EXISTS (SELECT 1 FROM orvex_fis__plano_contas pc
                            WHERE pc.codigo_empresa = p.codigo_empresa AND pc.conta = p.conta_credito)
        UNION ALL
        SELECT p.*, 5, 'Conta débito ' || p.conta_debito || ' é sintética: lançamentos só em contas analíticas.'
          FROM orvex_fis__contabilizacao_pendente p
         WHERE EXISTS (SELECT 1 FROM orvex_fis__plano_contas pc
                        WHERE pc.codigo_empresa = p.codigo_empresa AND pc.conta = p.conta_debito
                          AND pc.analitica = 0)
        UNION ALL
        SELECT p.*, 6, 'Conta crédito ' || p.conta_credito || ' é sintética: lançamentos só em contas analíticas.'
          FROM orvex_fis__contabilizacao_pendente p
         WHERE EXISTS (SELECT 1 FROM orvex_fis__plano_contas pc
                        WHERE pc.codigo_empresa = p.codigo_empresa AND pc.conta = p.conta_credito
                          AND pc.analitica = 0)
        UNION ALL
        SELECT p.*, 7, 'Contas de débito e crédito iguais (' || p.conta_debito || ').'
          FROM orvex_fis__contabilizacao_pendente p
         WHERE coalesce(trim(p.conta_debito), '') <> '' AND p.conta_debito = p.conta_credito
        UNION ALL
        SELECT p.*, 8, 'Valor do lançamento deve ser maior que zero.'
          FROM orvex_fis__contabilizacao_pendente p
         WHERE p.valor IS NULL OR p.valor <= 0) checks
 ORDER BY sequencial_lancamento, ordem;
