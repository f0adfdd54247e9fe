-- Orvex host database on PostgreSQL: what is private to one database
-- session. The library writes and reads ORVEX.ORVEX_SESSION,
-- ORVEX.CLAUSULA_IN and ORVEX_FIS.INCONSISTENCIA_CONTABILIZACAO by their
-- schema names, so they cannot be TEMP tables (those live in no named
-- schema). Each is a view of this session's rows of a shared unlogged
-- table: rows read, changed or deleted through the view are the session's
-- own, and rows inserted through it take the session's identity
-- (orvex.sessao(), set by orvex.iniciar_sessao when the host prepares the
-- connection).

-- The session's identity: its server process and that process's start,
-- so that a process number used again later is another session.
CREATE FUNCTION orvex.sessao() RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE
AS $$ SELECT current_setting('orvex.sessao', true) $$;

CREATE UNLOGGED TABLE orvex.sessao_orvex_session (
    sessao      text    NOT NULL DEFAULT orvex.sessao(),
    name        text    NOT NULL,
    c_value     text,
    n_value     numeric
);
CREATE INDEX sessao_orvex_session_sessao ON orvex.sessao_orvex_session (sessao);
CREATE VIEW orvex.orvex_session AS
SELECT name, c_value, n_value FROM orvex.sessao_orvex_session WHERE sessao = orvex.sessao();

CREATE UNLOGGED TABLE orvex.sessao_clausula_in (
    sessao      text    NOT NULL DEFAULT orvex.sessao(),
    chave       integer NOT NULL,
    numero      numeric,
    data        timestamp(0),
    caracter    text
);
CREATE INDEX sessao_clausula_in_chave ON orvex.sessao_clausula_in (sessao, chave);
CREATE VIEW orvex.clausula_in AS
SELECT chave, numero, data, caracter FROM orvex.sessao_clausula_in WHERE sessao = orvex.sessao();

CREATE UNLOGGED TABLE orvex_fis.sessao_inconsistencia_contabilizacao (
    sessao          text    NOT NULL DEFAULT orvex.sessao(),
    codigo_empresa  integer,
    data            timestamp(0),
    chave           integer,
    especie         text,
    documento       text,
    descricao_erro  text
);
CREATE INDEX sessao_inconsistencia_sessao ON orvex_fis.sessao_inconsistencia_contabilizacao (sessao);
CREATE VIEW orvex_fis.inconsistencia_contabilizacao AS
SELECT codigo_empresa, data, chave, especie, documento, descricao_erro
  FROM orvex_fis.sessao_inconsistencia_contabilizacao WHERE sessao = orvex.sessao();

-- Prepares the session for user p_usuario (upper case, as Oracle's USER):
-- its identity, its user, no current company; and drops the rows that
-- sessions which have ended left behind.
CREATE FUNCTION orvex.iniciar_sessao(p_usuario text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog
AS $$
DECLARE
    v_sessao text;
BEGIN
    SELECT pid::text || '@' || to_char(backend_start, 'YYYYMMDDHH24MISSUS') INTO v_sessao
      FROM pg_stat_activity WHERE pid = pg_backend_pid();
    PERFORM set_config('orvex.sessao', v_sessao, false);
    PERFORM set_config('orvex.usuario', upper(btrim(coalesce(p_usuario, ''))), false);
    PERFORM set_config('orvex.empresa', '', false);
    PERFORM set_config('orvex.nls', '', false);
    DELETE FROM orvex.sessao_orvex_session WHERE sessao NOT IN (SELECT * FROM orvex.sessoes_vivas());
    DELETE FROM orvex.sessao_clausula_in WHERE sessao NOT IN (SELECT * FROM orvex.sessoes_vivas());
    DELETE FROM orvex_fis.sessao_inconsistencia_contabilizacao WHERE sessao NOT IN (SELECT * FROM orvex.sessoes_vivas());
END
$$;

CREATE FUNCTION orvex.sessoes_vivas() RETURNS SETOF text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog
AS $$
    SELECT pid::text || '@' || to_char(backend_start, 'YYYYMMDDHH24MISSUS')
      FROM pg_stat_activity WHERE backend_type = 'client backend'
$$;
