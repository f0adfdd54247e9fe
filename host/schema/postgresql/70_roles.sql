-- Orvex host database on PostgreSQL: role ORVEX_USER and its password.
-- The role holds the rights of the suite's programs on the host's tables;
-- a session takes it with SET ROLE ORVEX_USER IDENTIFIED BY <password>,
-- which the engine runs as orvex.set_role(role, password) with the
-- password as a bound value (never in a statement's text). The password
-- is the installation's: the host's set-up stores it here, salted and
-- hashed (orvex.definir_senha_papel), readable by no session.

DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'orvex_user') THEN
        CREATE ROLE orvex_user NOLOGIN;
    END IF;
END
$$;
GRANT USAGE ON SCHEMA orvex, orvex_fis, orvex_ven, orvex_fin, orvex_mat, orvex_rh TO orvex_user;
GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA orvex, orvex_fis, orvex_ven, orvex_fin, orvex_mat,
    orvex_rh TO orvex_user;
-- Who may see what is the administrator's: the suite's programs read it.
REVOKE INSERT, UPDATE, DELETE ON orvex.usuario_empresa, orvex_ven.equipe_venda_usuario, orvex_rh.funcionario
    FROM orvex_user;

-- Every user of the suite logs in as himself: a login role of his own,
-- named as the suite names him in lower case (MARCIA logs in as marcia),
-- holding ORVEX_USER's rights and nothing else. Run at set-up (by a role
-- that may create roles); a role already there keeps its password.
CREATE FUNCTION orvex.criar_usuario(p_usuario text) RETURNS void
LANGUAGE plpgsql
AS $$
DECLARE
    v_papel text := lower(btrim(coalesce(p_usuario, '')));
BEGIN
    IF v_papel = '' THEN
        RAISE EXCEPTION 'a user of the suite needs a name';
    END IF;
    BEGIN
        EXECUTE format('CREATE ROLE %I LOGIN', v_papel);
    EXCEPTION WHEN duplicate_object OR unique_violation THEN
        NULL; -- made earlier, or by another set-up at the same moment
    END;
    BEGIN
        EXECUTE format('GRANT orvex_user TO %I', v_papel);
    EXCEPTION WHEN unique_violation THEN
        NULL; -- granted by another set-up at the same moment
    END;
END
$$;
REVOKE EXECUTE ON FUNCTION orvex.criar_usuario(text) FROM PUBLIC;

CREATE TABLE orvex.senha_papel (
    papel   text    PRIMARY KEY,
    sal     text    NOT NULL,
    hash    bytea   NOT NULL
);
REVOKE ALL ON orvex.senha_papel FROM PUBLIC, orvex_user;

CREATE FUNCTION orvex.definir_senha_papel(p_papel text, p_senha text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog
AS $$
DECLARE
    v_sal text := md5(random()::text || clock_timestamp()::text || pg_backend_pid()::text);
BEGIN
    IF coalesce(p_senha, '') = '' THEN
        RAISE EXCEPTION 'ORA-01979: missing or invalid password for role ''%''', upper(btrim(p_papel));
    END IF;
    INSERT INTO orvex.senha_papel (papel, sal, hash)
    VALUES (upper(btrim(p_papel)), v_sal, sha256(convert_to(v_sal || p_senha, 'UTF8')))
    ON CONFLICT (papel) DO UPDATE SET sal = excluded.sal, hash = excluded.hash;
END
$$;
REVOKE EXECUTE ON FUNCTION orvex.definir_senha_papel(text, text) FROM PUBLIC;

CREATE FUNCTION orvex.senha_papel_confere(p_papel text, p_senha text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog
AS $$
    SELECT coalesce((SELECT hash = sha256(convert_to(sal || coalesce(p_senha, ''), 'UTF8'))
                       FROM orvex.senha_papel WHERE papel = upper(btrim(p_papel))), false)
$$;

CREATE FUNCTION orvex.senha_papel_existe() RETURNS SETOF text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog
AS $$ SELECT papel FROM orvex.senha_papel WHERE papel = 'ORVEX_USER' $$;

-- SET ROLE <p_papel> IDENTIFIED BY <p_senha>.
CREATE FUNCTION orvex.set_role(p_papel text, p_senha text) RETURNS void
LANGUAGE plpgsql
AS $$
BEGIN
    IF upper(btrim(coalesce(p_papel, ''))) <> 'ORVEX_USER' THEN
        RAISE EXCEPTION 'ORA-01919: role ''%'' does not exist', upper(btrim(coalesce(p_papel, '')));
    END IF;
    IF NOT EXISTS (SELECT 1 FROM orvex.senha_papel_existe()) THEN
        RAISE EXCEPTION 'ORA-01979: missing or invalid password for role ''ORVEX_USER'' (no password is set for the role on this installation)';
    END IF;
    IF NOT orvex.senha_papel_confere('ORVEX_USER', p_senha) THEN
        RAISE EXCEPTION 'ORA-01979: missing or invalid password for role ''ORVEX_USER''';
    END IF;
    SET ROLE orvex_user;
END
$$;
