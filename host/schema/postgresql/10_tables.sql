-- Orvex host database on PostgreSQL: schemas and tables.
--
-- The same host database as ../10_tables.sql (read its header for what the
-- columns mean), in real schemas: ORVEX_FIS.EMPRESA is the table empresa of
-- schema orvex_fis. Amounts, quantities, weights and rates are numeric,
-- exact decimals as Oracle's NUMBER, so that a sum is the same whatever
-- order the rows reach it in; dates are timestamp(0), Oracle's DATE (a day
-- and a time of day to the second).

CREATE SCHEMA orvex;
CREATE SCHEMA orvex_fis;
CREATE SCHEMA orvex_ven;
CREATE SCHEMA orvex_fin;
CREATE SCHEMA orvex_mat;
CREATE SCHEMA orvex_rh;

CREATE TABLE orvex_fis.empresa (
    codigo_empresa      integer PRIMARY KEY,
    razao_social        text    NOT NULL,
    nome_fantasia       text,
    cnpj                text,
    uf                  text    NOT NULL,
    cidade              text    NOT NULL,
    logotipo            bytea
);

CREATE TABLE orvex_ven.parametros (
    codigo_empresa          integer PRIMARY KEY REFERENCES orvex_fis.empresa(codigo_empresa),
    filtro_digitacao_pedido integer NOT NULL DEFAULT 0
);

CREATE TABLE orvex.usuario_empresa (
    username            text    NOT NULL,
    codigo_empresa      integer NOT NULL REFERENCES orvex_fis.empresa(codigo_empresa),
    PRIMARY KEY (username, codigo_empresa)
);

CREATE TABLE orvex.entidade (
    id_entidade         integer PRIMARY KEY,
    nome                text    NOT NULL,
    cpf_cnpj            text,
    tipo_pessoa         text    NOT NULL DEFAULT 'J' CHECK (tipo_pessoa IN ('F','J'))
);

CREATE TABLE orvex_rh.funcionario (
    matricula           integer PRIMARY KEY,
    username            text    NOT NULL UNIQUE,
    nome                text    NOT NULL,
    id_entidade         integer REFERENCES orvex.entidade(id_entidade)
);

CREATE TABLE orvex_fin.representante (
    codigo_representante integer PRIMARY KEY,
    id_entidade         integer NOT NULL REFERENCES orvex.entidade(id_entidade),
    razao_social        text    NOT NULL,
    nome_fantasia       text    NOT NULL
);

CREATE TABLE orvex_ven.equipe_venda (
    id_equipe_venda     integer PRIMARY KEY,
    codigo_empresa      integer NOT NULL REFERENCES orvex_fis.empresa(codigo_empresa),
    codigo_equipe_venda text    NOT NULL UNIQUE CHECK (codigo_equipe_venda ~ '^[0-9]+$'),
    descricao           text    NOT NULL
);

CREATE TABLE orvex_ven.equipe_venda_membro (
    id_equipe_venda      integer NOT NULL REFERENCES orvex_ven.equipe_venda(id_equipe_venda),
    codigo_representante integer NOT NULL REFERENCES orvex_fin.representante(codigo_representante),
    PRIMARY KEY (id_equipe_venda, codigo_representante)
);

CREATE TABLE orvex_ven.equipe_venda_usuario (
    id_equipe_venda         integer NOT NULL REFERENCES orvex_ven.equipe_venda(id_equipe_venda),
    username                text    NOT NULL,
    visualiza_pedido_equipe integer NOT NULL DEFAULT 0 CHECK (visualiza_pedido_equipe IN (0,1)),
    id_entidade             integer REFERENCES orvex.entidade(id_entidade),
    PRIMARY KEY (id_equipe_venda, username)
);

CREATE TABLE orvex_fin.cliente (
    codigo_cliente      integer PRIMARY KEY,
    id_entidade         integer NOT NULL REFERENCES orvex.entidade(id_entidade),
    razao_social        text    NOT NULL,
    cidade              text,
    uf                  text
);

CREATE TABLE orvex_fin.regiao_venda (
    sequencial_regiao_venda integer PRIMARY KEY,
    descricao           text    NOT NULL
);

CREATE TABLE orvex_ven.produto (
    sequencial_produto  integer PRIMARY KEY,
    codigo_produto      text    NOT NULL UNIQUE,
    descricao           text    NOT NULL,
    tipo_unidade_medida text    NOT NULL CHECK (tipo_unidade_medida IN ('U','KG'))
);

CREATE TABLE orvex_ven.tabela_preco (
    sequencial_tabela_preco integer PRIMARY KEY,
    codigo_empresa      integer NOT NULL REFERENCES orvex_fis.empresa(codigo_empresa),
    numero_tabela       integer NOT NULL,
    descricao           text    NOT NULL,
    UNIQUE (codigo_empresa, numero_tabela)
);

CREATE TABLE orvex_ven.pedido (
    sequencial_pedido       integer PRIMARY KEY,
    numero_pedido           integer NOT NULL,
    numero_romaneio         integer,
    codigo_empresa          integer NOT NULL REFERENCES orvex_fis.empresa(codigo_empresa),
    codigo_representante    integer NOT NULL REFERENCES orvex_fin.representante(codigo_representante),
    codigo_cliente          integer NOT NULL REFERENCES orvex_fin.cliente(codigo_cliente),
    id_equipe_venda         integer REFERENCES orvex_ven.equipe_venda(id_equipe_venda),
    sequencial_regiao_venda integer NOT NULL REFERENCES orvex_fin.regiao_venda(sequencial_regiao_venda),
    sequencial_tabela_preco integer NOT NULL REFERENCES orvex_ven.tabela_preco(sequencial_tabela_preco),
    usuario_digitacao       text    NOT NULL,
    data_pedido             timestamp(0) NOT NULL,
    data_faturamento        timestamp(0)
);

CREATE TABLE orvex_ven.item_pedido (
    sequencial_item_pedido  integer PRIMARY KEY,
    sequencial_pedido       integer NOT NULL REFERENCES orvex_ven.pedido(sequencial_pedido),
    sequencial_produto      integer NOT NULL REFERENCES orvex_ven.produto(sequencial_produto),
    sequencial_tabela_preco integer REFERENCES orvex_ven.tabela_preco(sequencial_tabela_preco),
    comissao                numeric NOT NULL DEFAULT 0,
    quantidade              numeric NOT NULL,
    peso                    numeric NOT NULL,
    valor_unitario          numeric NOT NULL,
    UNIQUE (sequencial_pedido, sequencial_produto)
);

CREATE TABLE orvex_mat.nota_saida (
    sequencial_nota_saida   integer PRIMARY KEY,
    numero_nota             integer NOT NULL,
    codigo_empresa          integer NOT NULL REFERENCES orvex_fis.empresa(codigo_empresa),
    sequencial_pedido       integer NOT NULL REFERENCES orvex_ven.pedido(sequencial_pedido),
    codigo_cliente          integer NOT NULL REFERENCES orvex_fin.cliente(codigo_cliente),
    situacao                text    NOT NULL CHECK (situacao IN ('E','C','R')),
    data_emissao            timestamp(0) NOT NULL
);

CREATE TABLE orvex_ven.item_saida_produto (
    sequencial_item_saida   integer PRIMARY KEY,
    sequencial_nota_saida   integer NOT NULL REFERENCES orvex_mat.nota_saida(sequencial_nota_saida),
    sequencial_produto      integer NOT NULL REFERENCES orvex_ven.produto(sequencial_produto),
    tipo_unidade_medida     text    NOT NULL CHECK (tipo_unidade_medida IN ('U','KG')),
    quantidade              numeric NOT NULL,
    peso                    numeric NOT NULL,
    valor_unitario          numeric
);

CREATE TABLE orvex_fin.titulo_receber (
    sequencial_titulo_receber integer PRIMARY KEY,
    sequencial_nota_saida   integer NOT NULL REFERENCES orvex_mat.nota_saida(sequencial_nota_saida),
    sequencial_pedido       integer NOT NULL REFERENCES orvex_ven.pedido(sequencial_pedido),
    numero_titulo           text    NOT NULL,
    comissao                numeric NOT NULL,
    sequencial_tabela_preco integer NOT NULL REFERENCES orvex_ven.tabela_preco(sequencial_tabela_preco),
    quantidade              numeric NOT NULL,
    peso                    numeric NOT NULL,
    valor                   numeric NOT NULL,
    data_vencimento         timestamp(0) NOT NULL
);

CREATE TABLE orvex_fin.especie_comissao (
    sequencial_especie_comissao integer PRIMARY KEY,
    descricao           text    NOT NULL,
    operacao            text    NOT NULL CHECK (operacao IN ('C','D'))
);

CREATE TABLE orvex_fin.conta_corrente_agente (
    sequencial_conta_corrente   integer PRIMARY KEY,
    codigo_representante        integer NOT NULL REFERENCES orvex_fin.representante(codigo_representante),
    sequencial_especie_comissao integer NOT NULL REFERENCES orvex_fin.especie_comissao(sequencial_especie_comissao),
    sequencial_pedido           integer NOT NULL REFERENCES orvex_ven.pedido(sequencial_pedido),
    sequencial_titulo_liberacao integer REFERENCES orvex_fin.titulo_receber(sequencial_titulo_receber),
    data                        timestamp(0) NOT NULL,
    valor_base                  numeric NOT NULL,
    valor                       numeric NOT NULL,
    historico                   text
);

CREATE TABLE orvex_fis.contabilizacao_pendente (
    sequencial_lancamento   integer PRIMARY KEY,
    codigo_empresa          integer NOT NULL,
    data                    timestamp(0) NOT NULL,
    chave                   integer NOT NULL,
    especie                 text    NOT NULL,
    documento               text    NOT NULL,
    conta_debito            text,
    conta_credito           text,
    valor                   numeric
);

CREATE TABLE orvex_fis.plano_contas (
    codigo_empresa      integer NOT NULL,
    conta               text    NOT NULL,
    descricao           text    NOT NULL,
    analitica           integer NOT NULL DEFAULT 1 CHECK (analitica IN (0,1)),
    PRIMARY KEY (codigo_empresa, conta)
);

CREATE TABLE orvex.mensagem_erro (
    codigo              text    PRIMARY KEY,
    prioridade          integer NOT NULL DEFAULT 100,
    mensagem            text    NOT NULL
);
