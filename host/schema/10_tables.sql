-- Orvex host database: tables.
--
-- SQLite stand-in for the host ERP's Oracle schemas. Every schema-qualified
-- name is flattened: ORVEX_FIS.EMPRESA is the table orvex_fis__empresa, and
-- the engine's translator turns the one into the other in every statement.
-- Schemas: orvex (shared), orvex_fis (fiscal), orvex_ven (sales),
-- orvex_fin (finance), orvex_mat (materials), orvex_rh (staff).
--
-- Only what the report library and the host tools read is here, with the
-- columns they use plus the few a real host needs to make sense of a row.
-- Monetary amounts, quantities, weights and rates are REAL: sums and
-- divisions over them stay in floating point, as Oracle's NUMBER would.
-- Dates are stored in the engine's canonical text form (see 30_views.sql
-- and the demo data generator); a date without a time of day carries none,
-- so "between :data_inicial and :data_final" includes the end date.
--
-- Meanings in this host:
--   orvex_mat__nota_saida.situacao  (outgoing invoice situation)
--     'E'  emitida    - issued and valid (the normal situation)
--     'C'  cancelada  - cancelled before the goods left; no sale happened
--     'R'  recusada   - refused by the customer at delivery and returned
--                       (devolução total); no sale happened either
--     Invoices in 'C' or 'R' count neither as invoiced nor as settled.
--   orvex_fin__especie_comissao.operacao  (commission movement kind)
--     'C'  crédito    - the movement adds to the agent's current account:
--                       commission earned on a receipt (valor_base is the
--                       amount received, valor the commission on it)
--     'D'  débito     - anything else takes away: reversal of a receipt,
--                       returned goods, advance deducted
--   orvex_ven__v_pedidos_faturados: see 30_views.sql.

-- Companies of the group. logotipo: a Windows bitmap (BMP), or null.
CREATE TABLE orvex_fis__empresa (
    codigo_empresa      INTEGER PRIMARY KEY,
    razao_social        TEXT    NOT NULL,
    nome_fantasia       TEXT,
    cnpj                TEXT,
    uf                  TEXT    NOT NULL,
    cidade              TEXT    NOT NULL,
    logotipo            BLOB
);

-- Sales settings per company.
CREATE TABLE orvex_ven__parametros (
    codigo_empresa          INTEGER PRIMARY KEY REFERENCES orvex_fis__empresa(codigo_empresa),
    filtro_digitacao_pedido INTEGER NOT NULL DEFAULT 0
);

-- Which companies each database user may see (orvex.permissao_empresa).
CREATE TABLE orvex__usuario_empresa (
    username            TEXT    NOT NULL,
    codigo_empresa      INTEGER NOT NULL REFERENCES orvex_fis__empresa(codigo_empresa),
    PRIMARY KEY (username, codigo_empresa)
) WITHOUT ROWID;

-- People and companies known to the group (agents, customers, staff).
CREATE TABLE orvex__entidade (
    id_entidade         INTEGER PRIMARY KEY,
    nome                TEXT    NOT NULL,
    cpf_cnpj            TEXT,
    tipo_pessoa         TEXT    NOT NULL DEFAULT 'J' CHECK (tipo_pessoa IN ('F','J'))
);

-- Staff; username is the database user (upper case, as Oracle's USER).
CREATE TABLE orvex_rh__funcionario (
    matricula           INTEGER PRIMARY KEY,
    username            TEXT    NOT NULL UNIQUE,
    nome                TEXT    NOT NULL,
    id_entidade         INTEGER REFERENCES orvex__entidade(id_entidade)
);

-- Sales agents (representantes).
CREATE TABLE orvex_fin__representante (
    codigo_representante INTEGER PRIMARY KEY,
    id_entidade         INTEGER NOT NULL REFERENCES orvex__entidade(id_entidade),
    razao_social        TEXT    NOT NULL,
    nome_fantasia       TEXT    NOT NULL
);

-- Sales teams. codigo_equipe_venda is text made of digits ("7", "12").
CREATE TABLE orvex_ven__equipe_venda (
    id_equipe_venda     INTEGER PRIMARY KEY,
    codigo_empresa      INTEGER NOT NULL REFERENCES orvex_fis__empresa(codigo_empresa),
    codigo_equipe_venda TEXT    NOT NULL UNIQUE CHECK (codigo_equipe_venda <> '' AND codigo_equipe_venda NOT GLOB '*[^0-9]*'),
    descricao           TEXT    NOT NULL
);

-- Agents belonging to a team.
CREATE TABLE orvex_ven__equipe_venda_membro (
    id_equipe_venda      INTEGER NOT NULL REFERENCES orvex_ven__equipe_venda(id_equipe_venda),
    codigo_representante INTEGER NOT NULL REFERENCES orvex_fin__representante(codigo_representante),
    PRIMARY KEY (id_equipe_venda, codigo_representante)
) WITHOUT ROWID;

-- Database users attached to a team. visualiza_pedido_equipe 1: the user
-- sees every order of the team; 0: only the orders he keyed in himself.
-- id_entidade: the user's own entity (an agent who is also a user).
CREATE TABLE orvex_ven__equipe_venda_usuario (
    id_equipe_venda         INTEGER NOT NULL REFERENCES orvex_ven__equipe_venda(id_equipe_venda),
    username                TEXT    NOT NULL,
    visualiza_pedido_equipe INTEGER NOT NULL DEFAULT 0 CHECK (visualiza_pedido_equipe IN (0,1)),
    id_entidade             INTEGER REFERENCES orvex__entidade(id_entidade),
    PRIMARY KEY (id_equipe_venda, username)
) WITHOUT ROWID;

-- Customers.
CREATE TABLE orvex_fin__cliente (
    codigo_cliente      INTEGER PRIMARY KEY,
    id_entidade         INTEGER NOT NULL REFERENCES orvex__entidade(id_entidade),
    razao_social        TEXT    NOT NULL,
    cidade              TEXT,
    uf                  TEXT
);

-- Sales regions.
CREATE TABLE orvex_fin__regiao_venda (
    sequencial_regiao_venda INTEGER PRIMARY KEY,
    descricao           TEXT    NOT NULL
);

-- Products. tipo_unidade_medida 'U': sold by the unit (price per piece or
-- box); 'KG': sold by weight (price per kilogram).
CREATE TABLE orvex_ven__produto (
    sequencial_produto  INTEGER PRIMARY KEY,
    codigo_produto      TEXT    NOT NULL UNIQUE,
    descricao           TEXT    NOT NULL,
    tipo_unidade_medida TEXT    NOT NULL CHECK (tipo_unidade_medida IN ('U','KG'))
);

-- Price tables.
CREATE TABLE orvex_ven__tabela_preco (
    sequencial_tabela_preco INTEGER PRIMARY KEY,
    codigo_empresa      INTEGER NOT NULL REFERENCES orvex_fis__empresa(codigo_empresa),
    numero_tabela       INTEGER NOT NULL,
    descricao           TEXT    NOT NULL,
    UNIQUE (codigo_empresa, numero_tabela)
);

-- Orders. data_faturamento: the day the order was invoiced (no time of day).
-- usuario_digitacao: the database user who keyed the order in.
CREATE TABLE orvex_ven__pedido (
    sequencial_pedido       INTEGER PRIMARY KEY,
    numero_pedido           INTEGER NOT NULL,
    numero_romaneio         INTEGER,
    codigo_empresa          INTEGER NOT NULL REFERENCES orvex_fis__empresa(codigo_empresa),
    codigo_representante    INTEGER NOT NULL REFERENCES orvex_fin__representante(codigo_representante),
    codigo_cliente          INTEGER NOT NULL REFERENCES orvex_fin__cliente(codigo_cliente),
    id_equipe_venda         INTEGER REFERENCES orvex_ven__equipe_venda(id_equipe_venda),
    sequencial_regiao_venda INTEGER NOT NULL REFERENCES orvex_fin__regiao_venda(sequencial_regiao_venda),
    sequencial_tabela_preco INTEGER NOT NULL REFERENCES orvex_ven__tabela_preco(sequencial_tabela_preco),
    usuario_digitacao       TEXT    NOT NULL,
    data_pedido             DATE    NOT NULL,
    data_faturamento        DATE
);

-- Order items. An order holds a product once. sequencial_tabela_preco is the
-- item's own price table; null means the order's. comissao: the agent's
-- commission rate on the item, in percent.
CREATE TABLE orvex_ven__item_pedido (
    sequencial_item_pedido  INTEGER PRIMARY KEY,
    sequencial_pedido       INTEGER NOT NULL REFERENCES orvex_ven__pedido(sequencial_pedido),
    sequencial_produto      INTEGER NOT NULL REFERENCES orvex_ven__produto(sequencial_produto),
    sequencial_tabela_preco INTEGER REFERENCES orvex_ven__tabela_preco(sequencial_tabela_preco),
    comissao                REAL    NOT NULL DEFAULT 0,
    quantidade              REAL    NOT NULL,
    peso                    REAL    NOT NULL,
    valor_unitario          REAL    NOT NULL,
    UNIQUE (sequencial_pedido, sequencial_produto)
);

-- Outgoing invoices (notas fiscais de saída); situacao: see the header.
CREATE TABLE orvex_mat__nota_saida (
    sequencial_nota_saida   INTEGER PRIMARY KEY,
    numero_nota             INTEGER NOT NULL,
    codigo_empresa          INTEGER NOT NULL REFERENCES orvex_fis__empresa(codigo_empresa),
    sequencial_pedido       INTEGER NOT NULL REFERENCES orvex_ven__pedido(sequencial_pedido),
    codigo_cliente          INTEGER NOT NULL REFERENCES orvex_fin__cliente(codigo_cliente),
    situacao                TEXT    NOT NULL CHECK (situacao IN ('E','C','R')),
    data_emissao            DATE    NOT NULL
);

-- Invoice items. Value: valor_unitario times quantidade for unit products
-- ('U'), times peso (kg) otherwise.
CREATE TABLE orvex_ven__item_saida_produto (
    sequencial_item_saida   INTEGER PRIMARY KEY,
    sequencial_nota_saida   INTEGER NOT NULL REFERENCES orvex_mat__nota_saida(sequencial_nota_saida),
    sequencial_produto      INTEGER NOT NULL REFERENCES orvex_ven__produto(sequencial_produto),
    tipo_unidade_medida     TEXT    NOT NULL CHECK (tipo_unidade_medida IN ('U','KG')),
    quantidade              REAL    NOT NULL,
    peso                    REAL    NOT NULL,
    valor_unitario          REAL
);

-- Receivable titles (duplicatas). An invoice issues one title per
-- commission rate and price table of its items, so that a settlement of a
-- title carries one rate. quantidade and peso: the goods the title pays for.
CREATE TABLE orvex_fin__titulo_receber (
    sequencial_titulo_receber INTEGER PRIMARY KEY,
    sequencial_nota_saida   INTEGER NOT NULL REFERENCES orvex_mat__nota_saida(sequencial_nota_saida),
    sequencial_pedido       INTEGER NOT NULL REFERENCES orvex_ven__pedido(sequencial_pedido),
    numero_titulo           TEXT    NOT NULL,
    comissao                REAL    NOT NULL,
    sequencial_tabela_preco INTEGER NOT NULL REFERENCES orvex_ven__tabela_preco(sequencial_tabela_preco),
    quantidade              REAL    NOT NULL,
    peso                    REAL    NOT NULL,
    valor                   REAL    NOT NULL,
    data_vencimento         DATE    NOT NULL
);

-- Kinds of commission movement; operacao: see the header.
CREATE TABLE orvex_fin__especie_comissao (
    sequencial_especie_comissao INTEGER PRIMARY KEY,
    descricao           TEXT    NOT NULL,
    operacao            TEXT    NOT NULL CHECK (operacao IN ('C','D'))
);

-- Agent current account: one row per movement. valor_base: the amount the
-- movement is computed on (the amount received); valor: the commission.
-- sequencial_titulo_liberacao: the receivable title whose settlement
-- released the movement.
CREATE TABLE orvex_fin__conta_corrente_agente (
    sequencial_conta_corrente   INTEGER PRIMARY KEY,
    codigo_representante        INTEGER NOT NULL REFERENCES orvex_fin__representante(codigo_representante),
    sequencial_especie_comissao INTEGER NOT NULL REFERENCES orvex_fin__especie_comissao(sequencial_especie_comissao),
    sequencial_pedido           INTEGER NOT NULL REFERENCES orvex_ven__pedido(sequencial_pedido),
    sequencial_titulo_liberacao INTEGER REFERENCES orvex_fin__titulo_receber(sequencial_titulo_receber),
    data                        DATE    NOT NULL,
    valor_base                  REAL    NOT NULL,
    valor                       REAL    NOT NULL,
    historico                   TEXT
);

-- Accounting postings waiting to be posted online. The posting routine
-- refuses a batch with inconsistent rows ("CTB_ONLINE" errors);
-- orvex_fis.pkg_inconsistencia_contabil.grava_inconsistencia lists why.
CREATE TABLE orvex_fis__contabilizacao_pendente (
    sequencial_lancamento   INTEGER PRIMARY KEY,
    codigo_empresa          INTEGER NOT NULL,
    data                    DATE    NOT NULL,
    chave                   INTEGER NOT NULL,
    especie                 TEXT    NOT NULL,
    documento               TEXT    NOT NULL,
    conta_debito            TEXT,
    conta_credito           TEXT,
    valor                   REAL
);

-- Chart of accounts, for the consistency checks of the pending postings.
CREATE TABLE orvex_fis__plano_contas (
    codigo_empresa      INTEGER NOT NULL,
    conta               TEXT    NOT NULL,
    descricao           TEXT    NOT NULL,
    analitica           INTEGER NOT NULL DEFAULT 1 CHECK (analitica IN (0,1)),
    PRIMARY KEY (codigo_empresa, conta)
) WITHOUT ROWID;

-- User messages for technical error texts (orvex.pkg_erro.mensagem_erro).
-- codigo: a text searched for in the technical message ('ORA-00001');
-- the row with codigo '*' is the message for anything not listed.
-- prioridade: lower first when several codes occur in one message.
CREATE TABLE orvex__mensagem_erro (
    codigo              TEXT    PRIMARY KEY,
    prioridade          INTEGER NOT NULL DEFAULT 100,
    mensagem            TEXT    NOT NULL
);
