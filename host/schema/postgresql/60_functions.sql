-- Orvex host database on PostgreSQL: the host's functions and packages,
-- in PL/pgSQL, answering as the SQLite host's functions do
-- (host/db/HostFunctions.cpp). A package function is named after its
-- package and itself joined by "__" (ORVEX.PKG_ORVEX.GET_EMPRESA is
-- orvex.pkg_orvex__get_empresa): PostgreSQL names have one schema level.

-- USER: the session's user, upper case: its login role (each user of the
-- suite logs in as himself), which neither a setting nor SET ROLE changes.
CREATE FUNCTION orvex.usuario() RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE
AS $$ SELECT upper(session_user) $$;

-- 1 when the session's user may see company p_codigo, else 0.
CREATE FUNCTION orvex.permissao_empresa(p_codigo double precision) RETURNS integer
LANGUAGE sql STABLE
AS $$
    SELECT CASE WHEN EXISTS (SELECT 1 FROM orvex.usuario_empresa
                              WHERE username = orvex.usuario() AND codigo_empresa = p_codigo)
                THEN 1 ELSE 0 END
$$;

-- The session's current company; null until set.
CREATE FUNCTION orvex.pkg_orvex__get_empresa() RETURNS numeric
LANGUAGE sql STABLE
AS $$ SELECT nullif(current_setting('orvex.empresa', true), '')::numeric $$;

CREATE FUNCTION orvex.pkg_orvex__set_empresa(p_codigo double precision) RETURNS void
LANGUAGE plpgsql
AS $$
BEGIN
    PERFORM set_config('orvex.empresa', coalesce(p_codigo::numeric::text, ''), false);
END
$$;

-- The code bound as a text (the server reads an untyped value as this
-- one): a text that is no finite number fails as PL/SQL's conversion does,
-- and the company stays.
CREATE FUNCTION orvex.pkg_orvex__set_empresa(p_codigo text) RETURNS void
LANGUAGE plpgsql
AS $$
DECLARE
    v_codigo double precision;
BEGIN
    BEGIN
        v_codigo := p_codigo::double precision;
    EXCEPTION WHEN invalid_text_representation OR numeric_value_out_of_range THEN
        v_codigo := 'NaN';
    END;
    IF v_codigo IN ('NaN', 'Infinity', '-Infinity') THEN
        RAISE EXCEPTION 'ORA-06502: PL/SQL: numeric or value error: character to number conversion error';
    END IF;
    PERFORM orvex.pkg_orvex__set_empresa(v_codigo);
END
$$;

-- The session's national-language settings: dates read and written day
-- first.
CREATE FUNCTION orvex.set_nls_parameters() RETURNS void
LANGUAGE plpgsql
AS $$
BEGIN
    PERFORM set_config('DateStyle', 'ISO, DMY', false);
    PERFORM set_config('orvex.nls', 'set', false);
END
$$;

-- The user message for a technical error text: the first message, by
-- priority, whose code occurs in the text; else, for an application error
-- (ORA-20000 to ORA-20999), the text that follows its code, without the
-- error stack lines after it; else '*'.
CREATE FUNCTION orvex.pkg_erro__mensagem_erro(p_texto text) RETURNS text
LANGUAGE plpgsql STABLE
AS $$
DECLARE
    v_mensagem  text;
    v_aplicacao text;
BEGIN
    SELECT mensagem INTO v_mensagem FROM orvex.mensagem_erro
     WHERE codigo <> '*' AND strpos(p_texto, codigo) > 0
     ORDER BY prioridade, codigo
     LIMIT 1;
    IF FOUND THEN
        RETURN v_mensagem;
    END IF;
    v_aplicacao := btrim(split_part(substring(p_texto FROM 'ORA-20[0-9]{3}:(.*)$'), E'\nORA-', 1), E' \t\r\n');
    IF v_aplicacao <> '' THEN
        RETURN v_aplicacao;
    END IF;
    SELECT mensagem INTO v_mensagem FROM orvex.mensagem_erro
     WHERE codigo = '*'
     ORDER BY prioridade
     LIMIT 1;
    RETURN v_mensagem;
END
$$;

-- orvex_fis.pkg_inconsistencia_contabil__grava_inconsistencia() is made
-- from ../grava_inconsistencia.sql when the schema is created.

CREATE FUNCTION orvex_fis.pkg_inconsistencia_contabil__zera_inconsistencia() RETURNS void
LANGUAGE plpgsql
AS $$
BEGIN
    DELETE FROM orvex_fis.inconsistencia_contabilizacao;
END
$$;
