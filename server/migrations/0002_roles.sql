-- Who may read what, decided here and not by the program: owners and editors read
-- everything; a relative never receives a living person's address, telephone, birth date,
-- photo or remarks; a guest receives only the dead. The living rule is the program's: dead
-- when the death column says so, or presumed dead when the latest day the birth may be lies
-- more than the years of life back (110 by default), or a child's more than 13 years less, a
-- sibling's 20 more, a spouse's 40 more, a parent's 45 more. A date the server cannot read
-- for sure counts as no date, so that a person in doubt stays protected.

-- The latest year a typed date may be in: "1970/3/12", "1970年3月", "昭和45年", "S45", "元年",
-- and "頃" five years on; none for anything else.
CREATE FUNCTION keifuna.latest_year(typed text) RETURNS integer
    LANGUAGE plpgsql IMMUTABLE SET search_path = keifuna, pg_temp
    AS $$
DECLARE
    s text := btrim(translate(coalesce(typed, ''), '０１２３４５６７８９／．－　', '0123456789/.- '));
    m text[];
    y integer;
BEGIN
    m := regexp_match(s, '^(M|T|S|H|R|明治|大正|昭和|平成|令和)?\s*([0-9]{1,4}|元)\s*'
                          '(?:[年/.\-]\s*(?:[0-9]{1,2}\s*(?:[月/.\-]\s*(?:[0-9]{1,2}\s*日?)?)?)?)?\s*(頃)?$');
    IF m IS NULL THEN
        RETURN NULL;
    END IF;
    y := CASE WHEN m[2] = '元' THEN 1 ELSE m[2]::integer END;
    IF m[1] IS NULL THEN
        IF y < 1000 THEN
            RETURN NULL;
        END IF;
    ELSE
        y := y - 1 + CASE WHEN m[1] IN ('M', '明治') THEN 1868 WHEN m[1] IN ('T', '大正') THEN 1912
                          WHEN m[1] IN ('S', '昭和') THEN 1926 WHEN m[1] IN ('H', '平成') THEN 1989
                          ELSE 2019 END;
    END IF;
    RETURN y + CASE WHEN m[3] IS NULL THEN 0 ELSE 5 END;
END
$$;

-- Whether a death column says the person died: a date, or words that say so without doubt.
CREATE FUNCTION keifuna.says_died(typed text) RETURNS boolean
    LANGUAGE sql IMMUTABLE SET search_path = keifuna, pg_temp
    AS $$
    SELECT CASE
        WHEN btrim(coalesce(typed, '')) = '' THEN false
        WHEN typed ~ '[?？]' OR typed ~ '(健在|存命|生存|在世|現存|生きて|いきて|なし|無し|ナシ|不明|不詳)'
            THEN false
        WHEN replace(typed, '生死', '') ~ '(没|歿|殁|死|逝|故|亡|他界|永眠|卒去)' THEN true
        ELSE keifuna.latest_year(typed) IS NOT NULL
    END
$$;

-- Everyone the family has who counts as living today (the marks 公開 and 非公開 aside).
CREATE FUNCTION keifuna.living_persons() RETURNS SETOF uuid
    LANGUAGE sql STABLE SECURITY DEFINER SET search_path = keifuna, pg_temp
    AS $$
    WITH rule AS (SELECT years_of_life AS years, extract(year FROM current_date)::integer AS now
                  FROM family),
    born AS (SELECT person, latest_year(value) AS year FROM person_values
             WHERE "column" = '生年月日'),
    placed AS (SELECT person, split_part(value, '|', 1) AS anchor, split_part(value, '|', 2) AS pattern
               FROM person_values WHERE "column" = '位置'),
    parent AS (SELECT person, anchor::uuid AS parent FROM placed
               WHERE pattern ~ '^\*[0-9]{2}$'
                 AND anchor ~ '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'),
    spouse AS (SELECT person, value::uuid AS spouse FROM person_values
               WHERE "column" IN (SELECT name FROM columns WHERE name LIKE '連帯者(_)')
                 AND value ~ '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'),
    -- A relative whose birth lies further back than a living person's relative's could.
    kin AS (SELECT person, parent AS relative, 45 AS more FROM parent
            UNION ALL SELECT parent, person, -13 FROM parent
            UNION ALL SELECT a.person, b.person, 20 FROM parent a JOIN parent b
                ON a.parent = b.parent AND a.person <> b.person
            UNION ALL SELECT person, spouse, 40 FROM spouse
            UNION ALL SELECT spouse, person, 40 FROM spouse),
    dead AS (SELECT person FROM person_values WHERE "column" = '没年月日' AND says_died(value)
             UNION SELECT b.person FROM born b, rule r WHERE b.year < r.now - r.years
             UNION SELECT k.person FROM kin k JOIN born b ON b.person = k.relative, rule r
                 WHERE b.year < r.now - (r.years + k.more))
    SELECT uid FROM persons WHERE present AND uid NOT IN (SELECT person FROM dead)
$$;

-- Whose protected columns a relative does not receive: the living not marked 公開, and
-- anyone marked 非公開.
CREATE FUNCTION keifuna.protected_persons() RETURNS SETOF uuid
    LANGUAGE sql STABLE SECURITY DEFINER SET search_path = keifuna, pg_temp
    AS $$
    SELECT l FROM living_persons() AS l
        WHERE NOT EXISTS (SELECT 1 FROM person_values
                          WHERE person = l AND "column" = '公開' AND value = '公開')
    UNION
    SELECT person FROM person_values WHERE "column" = '公開' AND value = '非公開'
$$;

-- Who a guest receives: the dead not marked 非公開.
CREATE FUNCTION keifuna.published_dead() RETURNS SETOF uuid
    LANGUAGE sql STABLE SECURITY DEFINER SET search_path = keifuna, pg_temp
    AS $$
    SELECT uid FROM persons WHERE present
    EXCEPT SELECT living_persons()
    EXCEPT SELECT person FROM person_values WHERE "column" = '公開' AND value = '非公開'
$$;

-- Whether the member now connected may read this value of this person's column. A guest's
-- values may not name anyone but the published dead either (a link, a place, a spouse's
-- name).
CREATE FUNCTION keifuna.may_read(p_person uuid, p_column text, p_values text[]) RETURNS boolean
    LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = keifuna, pg_temp
    AS $$
DECLARE
    v_role text := my_role();
    v_value text;
    v_named uuid;
    v_slot integer;
BEGIN
    IF v_role IN ('owner', 'editor') THEN
        RETURN true;
    END IF;
    IF v_role = 'relative' THEN
        RETURN NOT (SELECT protected FROM columns WHERE name = p_column)
               OR p_person NOT IN (SELECT protected_persons());
    END IF;
    IF v_role IS DISTINCT FROM 'guest' OR p_person NOT IN (SELECT published_dead()) THEN
        RETURN false;
    END IF;
    SELECT link_slot INTO v_slot FROM columns WHERE name = p_column;
    IF v_slot IS NOT NULL THEN
        -- A link and the name beside it go with the person linked.
        SELECT value INTO v_value FROM person_values
            WHERE person = p_person AND "column" = format('連帯者(%s)', v_slot);
        p_values := p_values || v_value;
    END IF;
    FOREACH v_value IN ARRAY p_values LOOP
        FOR v_named IN SELECT m[1]::uuid FROM regexp_matches(coalesce(v_value, ''),
                '([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})', 'g') AS m LOOP
            IF v_named NOT IN (SELECT published_dead()) THEN
                RETURN false;
            END IF;
        END LOOP;
    END LOOP;
    RETURN true;
END
$$;

-- Only members reach the family, each through the policies below; the tables themselves are
-- the owner's.
REVOKE ALL ON ALL TABLES IN SCHEMA keifuna FROM PUBLIC;
REVOKE ALL ON ALL FUNCTIONS IN SCHEMA keifuna FROM PUBLIC;
GRANT USAGE ON SCHEMA keifuna TO PUBLIC;
-- The policies ask may_read, which alone knows who is living; nobody may ask that directly.
GRANT EXECUTE ON FUNCTION keifuna.my_role(), keifuna.apply_batch(uuid, jsonb),
    keifuna.may_read(uuid, text, text[]) TO PUBLIC;
GRANT SELECT ON keifuna.family, keifuna.columns, keifuna.persons, keifuna.person_values,
    keifuna.batches, keifuna.changes, keifuna.conflicts, keifuna.members TO PUBLIC;

ALTER TABLE keifuna.family ENABLE ROW LEVEL SECURITY;
CREATE POLICY members_read ON keifuna.family FOR SELECT USING (keifuna.my_role() IS NOT NULL);
ALTER TABLE keifuna.columns ENABLE ROW LEVEL SECURITY;
CREATE POLICY members_read ON keifuna.columns FOR SELECT USING (keifuna.my_role() IS NOT NULL);
ALTER TABLE keifuna.members ENABLE ROW LEVEL SECURITY;
CREATE POLICY own_or_owner ON keifuna.members FOR SELECT
    USING (login = session_user OR keifuna.my_role() = 'owner');
ALTER TABLE keifuna.persons ENABLE ROW LEVEL SECURITY;
CREATE POLICY by_role ON keifuna.persons FOR SELECT
    USING (keifuna.may_read(uid, '人', ARRAY[]::text[]));
ALTER TABLE keifuna.person_values ENABLE ROW LEVEL SECURITY;
CREATE POLICY by_role ON keifuna.person_values FOR SELECT
    USING (keifuna.may_read(person, "column", ARRAY[value]));
ALTER TABLE keifuna.batches ENABLE ROW LEVEL SECURITY;
CREATE POLICY members_read ON keifuna.batches FOR SELECT USING (keifuna.my_role() IS NOT NULL);
ALTER TABLE keifuna.changes ENABLE ROW LEVEL SECURITY;
CREATE POLICY by_role ON keifuna.changes FOR SELECT
    USING (keifuna.may_read(person, "column", ARRAY[before, after]));
ALTER TABLE keifuna.conflicts ENABLE ROW LEVEL SECURITY;
CREATE POLICY editors_read ON keifuna.conflicts FOR SELECT
    USING (keifuna.my_role() IN ('owner', 'editor'));
ALTER TABLE keifuna.proposals ENABLE ROW LEVEL SECURITY;

-- The persons as one row each, for people who look at the database with a tool of their
-- own; read with the reader's rights, so the policies above mask it as they mask the rest.
CREATE VIEW keifuna.persons_view WITH (security_invoker = true) AS
    SELECT p.uid,
           max(v.value) FILTER (WHERE v."column" = '氏名(姓)') AS surname,
           max(v.value) FILTER (WHERE v."column" = '名') AS given_name,
           max(v.value) FILTER (WHERE v."column" = '生年月日') AS birth,
           max(v.value) FILTER (WHERE v."column" = '没年月日') AS death,
           max(v.value) FILTER (WHERE v."column" = '現住所') AS address,
           max(v.value) FILTER (WHERE v."column" = '電話') AS telephone,
           max(v.value) FILTER (WHERE v."column" = 'ファイル名') AS photo,
           max(v.value) FILTER (WHERE v."column" = '備考') AS remarks,
           max(v.value) FILTER (WHERE v."column" = '位置') AS place
    FROM keifuna.persons p LEFT JOIN keifuna.person_values v ON v.person = p.uid
    WHERE p.present
    GROUP BY p.uid;
GRANT SELECT ON keifuna.persons_view TO PUBLIC;

-- The owner names who may take part, each an existing login of this server.
CREATE FUNCTION keifuna.set_member(p_login name, p_role text) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = keifuna, pg_temp
    AS $$
BEGIN
    IF my_role() IS DISTINCT FROM 'owner' THEN
        RAISE EXCEPTION '参加者を決められるのは家系図の持ち主だけです。' USING ERRCODE = '42501';
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = p_login AND rolcanlogin) THEN
        RAISE EXCEPTION 'サーバーにログイン名「%」はありません。', p_login USING ERRCODE = '22023';
    END IF;
    IF p_role IS NULL THEN
        DELETE FROM members WHERE login = p_login;
        EXECUTE format('REVOKE CONNECT ON DATABASE %I FROM %I', current_database(), p_login);
        RETURN;
    END IF;
    INSERT INTO members (login, role) VALUES (p_login, p_role)
        ON CONFLICT (login) DO UPDATE SET role = EXCLUDED.role;
    EXECUTE format('GRANT CONNECT ON DATABASE %I TO %I', current_database(), p_login);
END
$$;
GRANT EXECUTE ON FUNCTION keifuna.set_member(name, text) TO PUBLIC;
