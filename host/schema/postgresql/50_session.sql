-- Orvex host database on PostgreSQL: what is private to one database
-- session. The library reads and writes ORVEX.ORVEX_SESSION,
-- ORVEX.CLAUSULA_IN and ORVEX_FIS.INCONSISTENCIA_CONTABILIZACAO by their
-- schema names, so they cannot be TEMP tables (those live in no named
-- schema, and a hot standby cannot create them). Their rows live in the
-- session's own settings instead, one JSON array of rows per object, under
-- the object's name: no table is written, so a read-only session (a hot
-- standby's) holds them as well, and no other session can name or read
-- them. A rolled-back transaction takes its changes back, as it does a SET.
-- Each name is a view of those rows. The engine writes an INSERT into or a
-- DELETE from one of them as a call of orvex.inserir_linhas_sessao or
-- orvex.apagar_linhas_sessao, which are no writes; INSERT and DELETE
-- statements of other clients reach the same functions through the views'
-- INSTEAD OF triggers (on a primary).

-- The rows of the session's object p_estado (the name of its setting).
CREATE FUNCTION orvex.linhas_sessao(p_estado text) RETURNS jsonb
LANGUAGE sql STABLE PARALLEL SAFE
AS $$ SELECT coalesce(nullif(current_setting(p_estado, true), ''), '[]')::jsonb $$;

-- Adds p_linha (a row as a JSON object) to the session's object p_estado.
CREATE FUNCTION orvex.inserir_linha_sessao(p_estado text, p_linha jsonb) RETURNS void
LANGUAGE sql
AS $$ SELECT set_config(p_estado, (orvex.linhas_sessao(p_estado) || jsonb_build_array(p_linha))::text, false) $$;

-- Removes the first row equal to p_linha from the session's object p_estado.
CREATE FUNCTION orvex.apagar_linha_sessao(p_estado text, p_linha jsonb) RETURNS void
LANGUAGE sql
AS $$
    SELECT set_config(p_estado, coalesce(jsonb_agg(linha ORDER BY n), '[]')::text, false)
      FROM jsonb_array_elements(orvex.linhas_sessao(p_estado)) WITH ORDINALITY AS t(linha, n)
     WHERE n IS DISTINCT FROM (SELECT min(m) FROM jsonb_array_elements(orvex.linhas_sessao(p_estado))
                                                   WITH ORDINALITY AS u(outra, m)
                                WHERE outra = p_linha)
$$;

-- The session's rows of object p_objeto (one of the views below): p_linhas
-- added, each read as a row of the object (its columns' types, dates as
-- the session's national-language settings read them); or the first equal
-- row of each of p_linhas removed. One result row for each row added or
-- removed, as many as an INSERT or DELETE would count.
CREATE FUNCTION orvex.objeto_sessao(p_objeto text) RETURNS text
LANGUAGE plpgsql IMMUTABLE
AS $$
BEGIN
    IF p_objeto IN ('orvex.orvex_session', 'orvex.clausula_in', 'orvex_fis.inconsistencia_contabilizacao') THEN
        RETURN p_objeto;
    END IF;
    RAISE EXCEPTION 'ORA-00942: table or view does not exist: %', p_objeto;
END
$$;

CREATE FUNCTION orvex.inserir_linhas_sessao(p_objeto text, p_linhas jsonb) RETURNS SETOF integer
LANGUAGE plpgsql
AS $$
DECLARE
    v_objeto text := orvex.objeto_sessao(lower(p_objeto));
    v_linha jsonb;
    v_lida jsonb;
    n integer := 0;
BEGIN
    FOR v_linha IN SELECT * FROM jsonb_array_elements(coalesce(p_linhas, '[]')) LOOP
        EXECUTE format('SELECT to_jsonb(jsonb_populate_record(NULL::%s, $1))', v_objeto) INTO v_lida USING v_linha;
        PERFORM orvex.inserir_linha_sessao(v_objeto, v_lida);
        n := n + 1;
        RETURN NEXT n;
    END LOOP;
END
$$;

CREATE FUNCTION orvex.apagar_linhas_sessao(p_objeto text, p_linhas jsonb) RETURNS SETOF integer
LANGUAGE plpgsql
AS $$
DECLARE
    v_objeto text := orvex.objeto_sessao(lower(p_objeto));
    v_linha jsonb;
    n integer := 0;
BEGIN
    FOR v_linha IN SELECT * FROM jsonb_array_elements(coalesce(p_linhas, '[]')) LOOP
        PERFORM orvex.apagar_linha_sessao(v_objeto, v_linha);
        n := n + 1;
        RETURN NEXT n;
    END LOOP;
END
$$;

-- The INSTEAD OF triggers of the views below; the trigger's argument names
-- the setting.
CREATE FUNCTION orvex.gravar_linha_sessao() RETURNS trigger
LANGUAGE plpgsql
AS $$
BEGIN
    IF TG_OP = 'INSERT' THEN
        PERFORM orvex.inserir_linha_sessao(TG_ARGV[0], to_jsonb(NEW));
        RETURN NEW;
    END IF;
    PERFORM orvex.apagar_linha_sessao(TG_ARGV[0], to_jsonb(OLD));
    IF TG_OP = 'UPDATE' THEN
        PERFORM orvex.inserir_linha_sessao(TG_ARGV[0], to_jsonb(NEW));
        RETURN NEW;
    END IF;
    RETURN OLD;
END
$$;

CREATE TYPE orvex.linha_orvex_session AS (name text, c_value text, n_value numeric);
CREATE VIEW orvex.orvex_session AS
SELECT * FROM jsonb_populate_recordset(NULL::orvex.linha_orvex_session, orvex.linhas_sessao('orvex.orvex_session'));
CREATE TRIGGER gravar INSTEAD OF INSERT OR UPDATE OR DELETE ON orvex.orvex_session
FOR EACH ROW EXECUTE FUNCTION orvex.gravar_linha_sessao('orvex.orvex_session');

CREATE TYPE orvex.linha_clausula_in AS (chave integer, numero numeric, data timestamp(0), caracter text);
CREATE VIEW orvex.clausula_in AS
SELECT * FROM jsonb_populate_recordset(NULL::orvex.linha_clausula_in, orvex.linhas_sessao('orvex.clausula_in'));
CREATE TRIGGER gravar INSTEAD OF INSERT OR UPDATE OR DELETE ON orvex.clausula_in
FOR EACH ROW EXECUTE FUNCTION orvex.gravar_linha_sessao('orvex.clausula_in');

CREATE TYPE orvex_fis.linha_inconsistencia_contabilizacao AS (
    codigo_empresa  integer,
    data            timestamp(0),
    chave           integer,
    especie         text,
    documento       text,
    descricao_erro  text
);
CREATE VIEW orvex_fis.inconsistencia_contabilizacao AS
SELECT * FROM jsonb_populate_recordset(NULL::orvex_fis.linha_inconsistencia_contabilizacao,
                                       orvex.linhas_sessao('orvex_fis.inconsistencia_contabilizacao'));
CREATE TRIGGER gravar INSTEAD OF INSERT OR UPDATE OR DELETE ON orvex_fis.inconsistencia_contabilizacao
FOR EACH ROW EXECUTE FUNCTION orvex.gravar_linha_sessao('orvex_fis.inconsistencia_contabilizacao');

-- Prepares the session as the host does before lending it: no current
-- company, no national-language settings of the library's, no private rows.
-- The session's user is its login (orvex.usuario()).
CREATE FUNCTION orvex.iniciar_sessao() RETURNS void
LANGUAGE plpgsql
AS $$
BEGIN
    PERFORM set_config('orvex.empresa', '', false);
    PERFORM set_config('orvex.nls', '', false);
    PERFORM set_config('orvex.orvex_session', '', false);
    PERFORM set_config('orvex.clausula_in', '', false);
    PERFORM set_config('orvex_fis.inconsistencia_contabilizacao', '', false);
END
$$;
