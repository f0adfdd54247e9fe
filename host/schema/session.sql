-- Orvex host database: what is private to one database session, run on
-- every connection the host prepares. The tables are TEMP tables: each
-- connection sees only its own rows, and they vanish when it closes.

-- Memory-mapped reads for databases of millions of rows, capped at 256 MB
-- so that a larger file does not map (and keep resident) more of itself,
-- and a 32 MB page cache for the pages past the map; a sort larger than the
-- cache goes to a temporary file. Measured on VEN111 (bench/README.md):
-- the same CPU time as a 1 GB map and a 128 MB cache, a lower peak. (No
-- map at all costs a fifth more CPU time. temp_store is left alone:
-- changing it drops the TEMP objects that the engine has already created
-- on the connection.)
PRAGMA cache_size = -32768;
PRAGMA mmap_size = 268435456;

-- orvex.orvex_session: session parameters handed from the host to the
-- report library ('*BDE*' followed by the parameter's name).
CREATE TEMP TABLE IF NOT EXISTS orvex__orvex_session (
    name        TEXT    NOT NULL,
    c_value     TEXT,
    n_value     REAL
);

-- ORVEX.CLAUSULA_IN: lists of filter values under a key, one typed value
-- per row.
CREATE TEMP TABLE IF NOT EXISTS orvex__clausula_in (
    chave       INTEGER NOT NULL,
    numero      REAL,
    data        DATE,
    caracter    TEXT
);
CREATE INDEX IF NOT EXISTS temp.orvex__clausula_in_chave ON orvex__clausula_in (chave);

-- ORVEX_FIS.INCONSISTENCIA_CONTABILIZACAO: the inconsistencies of this
-- session's last failed accounting posting.
CREATE TEMP TABLE IF NOT EXISTS orvex_fis__inconsistencia_contabilizacao (
    codigo_empresa  INTEGER,
    data            DATE,
    chave           INTEGER,
    especie         TEXT,
    documento       TEXT,
    descricao_erro  TEXT
);
