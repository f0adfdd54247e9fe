-- The engine's Oracle runtime on PostgreSQL, in the host database's schema
-- orvex: the Oracle built-ins whose result depends on the type of their
-- operands, which the engine's translation cannot know from the
-- statement's text. The host's schema set-up creates them
-- (PostgresEngine.h: OracleRuntimeSql, which adds the function
-- orvex.ora_runtime_version() that the engine checks on connecting). The engine writes the server's
-- + and - as orvex.ora_add / orvex.ora_sub, trunc as orvex.ora_trunc,
-- to_char without a mask as orvex.ora_to_char, substr as
-- orvex.ora_substr, and reads the operands of ||, upper, lower and LIKE
-- through orvex.ora_text; everything else it translates in place. Each is
-- one SQL expression, which the planner inlines.

-- + and -: numbers as numbers; a date plus or minus a number of days is a
-- date (to the second, as Oracle's DATE); a date minus a date is the
-- number of days between them; a text operand is read as a number.
CREATE FUNCTION orvex.ora_add(a numeric, b numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT a + b $$;
CREATE FUNCTION orvex.ora_add(a double precision, b double precision) RETURNS double precision
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT a + b $$;
CREATE FUNCTION orvex.ora_add(a text, b double precision) RETURNS double precision
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT a::double precision + b $$;
CREATE FUNCTION orvex.ora_add(a double precision, b text) RETURNS double precision
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT a + b::double precision $$;
CREATE FUNCTION orvex.ora_add(a timestamp, b double precision) RETURNS timestamp
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT a + make_interval(secs => round(b * 86400)) $$;
CREATE FUNCTION orvex.ora_add(a double precision, b timestamp) RETURNS timestamp
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT b + make_interval(secs => round(a * 86400)) $$;
CREATE FUNCTION orvex.ora_add(a timestamp, b timestamp) RETURNS timestamp
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
    RAISE EXCEPTION 'ORA-00975: date + date not allowed';
END
$$;

CREATE FUNCTION orvex.ora_sub(a numeric, b numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT a - b $$;
CREATE FUNCTION orvex.ora_sub(a double precision, b double precision) RETURNS double precision
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT a - b $$;
CREATE FUNCTION orvex.ora_sub(a text, b double precision) RETURNS double precision
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT a::double precision - b $$;
CREATE FUNCTION orvex.ora_sub(a double precision, b text) RETURNS double precision
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT a - b::double precision $$;
CREATE FUNCTION orvex.ora_sub(a timestamp, b double precision) RETURNS timestamp
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT a - make_interval(secs => round(b * 86400)) $$;
CREATE FUNCTION orvex.ora_sub(a timestamp, b timestamp) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT round(extract(epoch FROM a - b)) / 86400 $$;
CREATE FUNCTION orvex.ora_sub(a double precision, b timestamp) RETURNS timestamp
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
    RAISE EXCEPTION 'ORA-00932: inconsistent datatypes: expected NUMBER got DATE';
END
$$;

-- trunc: a date to its day (or month, year); a number towards zero.
CREATE FUNCTION orvex.ora_trunc(a timestamp) RETURNS timestamp
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT date_trunc('day', a) $$;
CREATE FUNCTION orvex.ora_trunc(a timestamp, f text) RETURNS timestamp
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT date_trunc(CASE WHEN upper(f) IN ('MM', 'MON', 'MONTH') THEN 'month'
                           WHEN upper(f) IN ('YYYY', 'YY', 'YEAR') THEN 'year' ELSE 'day' END, a)
$$;
CREATE FUNCTION orvex.ora_trunc(a numeric, places integer DEFAULT 0) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT trunc(a, places) $$;
CREATE FUNCTION orvex.ora_trunc(a double precision, places integer DEFAULT 0) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT trunc(a::numeric, places) $$;

-- to_char without a mask: a number as Oracle writes it (no trailing
-- zeros, no zero before the point: .25), a date day first, a text as is.
CREATE FUNCTION orvex.ora_to_char(a numeric) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT regexp_replace(trim_scale(a)::text, '^(-?)0\.', '\1.') $$;
CREATE FUNCTION orvex.ora_to_char(a double precision) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT orvex.ora_to_char(a::numeric) $$;
CREATE FUNCTION orvex.ora_to_char(a timestamp) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT to_char(a, 'DD/MM/YYYY') $$;
CREATE FUNCTION orvex.ora_to_char(a text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT a $$;

-- substr: a start of 0 is 1, a negative start counts from the end; no
-- text (NULL) when the start lies outside the text or the length is below 1.
CREATE FUNCTION orvex.ora_substr(s text, p double precision, n double precision DEFAULT NULL) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN n IS NOT NULL AND trunc(n) < 1 THEN NULL
                ELSE nullif(substr(s, q, coalesce(least(trunc(n), 2147483647)::integer, 2147483647)), '') END
      FROM (SELECT CASE WHEN trunc(p) > 0 THEN trunc(p)
                        WHEN trunc(p) = 0 THEN 1
                        WHEN -trunc(p) <= length(s) THEN length(s) + trunc(p) + 1 END::integer AS q) AS start
$$;

-- A value where the server wants a text (||, upper, lower, LIKE): a number
-- as to_char writes it, a date in the engine's stored form
-- (YYYY-MM-DD HH24:MI:SS, as on SQLite), a text as is.
CREATE FUNCTION orvex.ora_text(a numeric) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT orvex.ora_to_char(a) $$;
CREATE FUNCTION orvex.ora_text(a double precision) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT orvex.ora_to_char(a::numeric) $$;
CREATE FUNCTION orvex.ora_text(a timestamp) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT to_char(a, 'YYYY-MM-DD HH24:MI:SS') $$;
CREATE FUNCTION orvex.ora_text(a text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT a $$;

-- substr of a number: of its text.
CREATE FUNCTION orvex.ora_substr(s double precision, p double precision, n double precision DEFAULT NULL)
RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT orvex.ora_substr(orvex.ora_text(s), p, n) $$;
