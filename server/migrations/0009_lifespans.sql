-- The living worked out as values change, not as they are read. Working out the living reads
-- every birth, death, place and link of the family and parses each date: five seconds for
-- 100,000 persons, paid by every statement of a relative or guest. The rule's answer for a
-- person depends on the date only through the current year, so what the family's values say
-- of him is kept in a table, brought up to date by the statement that changes them, and each
-- read compares it with the year it is read in: a person presumed dead once the year turns
-- is dead in the first read of that year. What each role receives is unchanged.

-- Per person, what his values and his relatives' say of his life: whether his death column
-- says he died, and the last year he may still be living by the births of himself and his
-- relatives (none known: no limit). Persons of whom nothing is known have no row.
CREATE TABLE keifuna.lifespans (
    person uuid PRIMARY KEY,
    died boolean NOT NULL,
    living_until integer,
    CHECK (died OR living_until IS NOT NULL)
);
REVOKE ALL ON keifuna.lifespans FROM PUBLIC;

-- The latest year a typed date may be in, as before. Asking the date's expression for its
-- parts made the server try every way of matching it (50 microseconds a date, most of the
-- cost of working out the living); whether it matches is a quick test, and once it does, its
-- parts are where the expression puts them: the era, if any, first, the first number the
-- year's, and "頃" last.
CREATE OR REPLACE FUNCTION keifuna.latest_year(typed text) RETURNS integer
    LANGUAGE plpgsql IMMUTABLE SET search_path = keifuna, pg_temp
    AS $$
DECLARE
    s text := btrim(translate(coalesce(typed, ''), '０１２３４５６７８９／．－　', '0123456789/.- '));
    n text;
    y integer;
BEGIN
    IF s !~ ('^(?:M|T|S|H|R|明治|大正|昭和|平成|令和)?\s*(?:[0-9]{1,4}|元)\s*'
             '(?:[年/.\-]\s*(?:[0-9]{1,2}\s*(?:[月/.\-]\s*(?:[0-9]{1,2}\s*日?)?)?)?)?\s*(?:頃)?$') THEN
        RETURN NULL;
    END IF;
    n := substring(s FROM '[0-9]{1,4}|元');
    y := CASE WHEN n = '元' THEN 1 ELSE n::integer END;
    y := y + CASE WHEN s LIKE 'M%' OR s LIKE '明治%' THEN 1867
                  WHEN s LIKE 'T%' OR s LIKE '大正%' THEN 1911
                  WHEN s LIKE 'S%' OR s LIKE '昭和%' THEN 1925
                  WHEN s LIKE 'H%' OR s LIKE '平成%' THEN 1988
                  WHEN s LIKE 'R%' OR s LIKE '令和%' THEN 2018
                  -- Without an era, a year of fewer than four figures is no year.
                  WHEN y >= 1000 THEN 0 END;
    RETURN y + CASE WHEN s LIKE '%頃' THEN 5 ELSE 0 END;
END
$$;

-- Whether a death column says the person died, as before; without a setting of its own, so
-- that a statement asking it of many values takes it in as part of itself instead of calling
-- it once for each.
CREATE OR REPLACE FUNCTION keifuna.says_died(typed text) RETURNS boolean
    LANGUAGE sql IMMUTABLE
    AS $$
    SELECT CASE
        WHEN btrim(coalesce(typed, '')) = '' THEN false
        WHEN typed ~ '[?？]' OR typed ~ '(健在|存命|生存|在世|現存|生きて|いきて|なし|無し|ナシ|不明|不詳)'
            THEN false
        WHEN replace(typed, '生死', '') ~ '(没|歿|殁|死|逝|故|亡|他界|永眠|卒去)' THEN true
        ELSE keifuna.latest_year(typed) IS NOT NULL
    END
$$;

-- The person a place ("parent|*NN") hangs from as a child; none for any other place.
CREATE FUNCTION keifuna.parent_in(p_place text) RETURNS uuid
    LANGUAGE sql IMMUTABLE
    AS $$
    SELECT CASE WHEN split_part(p_place, '|', 2) ~ '^\*[0-9]{2}$'
                 AND split_part(p_place, '|', 1)
                     ~ '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'
           THEN split_part(p_place, '|', 1)::uuid END
$$;

-- The person a link column's value names; none when it names nobody.
CREATE FUNCTION keifuna.linked_in(p_value text) RETURNS uuid
    LANGUAGE sql IMMUTABLE
    AS $$
    SELECT CASE WHEN p_value ~ '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'
           THEN p_value::uuid END
$$;

-- A person's children and spouses are found from the other side of the link, through these.
-- They hold the 識別子 a value names, never the value itself: a copy may have written a text
-- into a link column longer than an index entry can hold.
CREATE INDEX person_values_placed_under ON keifuna.person_values (keifuna.parent_in(value))
    WHERE "column" = '位置';
CREATE INDEX person_values_linked ON keifuna.person_values (keifuna.linked_in(value))
    WHERE "column" LIKE '連帯者(_)';

CREATE FUNCTION keifuna.parent_of(p_person uuid) RETURNS uuid
    LANGUAGE sql STABLE
    AS $$
    SELECT keifuna.parent_in(value) FROM keifuna.person_values
        WHERE person = p_person AND "column" = '位置'
$$;

-- A place names its parent as the text of his 識別子, so a child's place begins with it.
CREATE FUNCTION keifuna.children_of(p_person uuid) RETURNS SETOF uuid
    LANGUAGE sql STABLE
    AS $$
    SELECT person FROM keifuna.person_values
        WHERE "column" = '位置' AND keifuna.parent_in(value) = p_person
$$;

-- Those he links to as spouses and those who link to him.
CREATE FUNCTION keifuna.spouses_of(p_person uuid) RETURNS SETOF uuid
    LANGUAGE sql STABLE
    AS $$
    SELECT keifuna.linked_in(value) FROM keifuna.person_values
        WHERE person = p_person AND "column" LIKE '連帯者(_)'
          AND keifuna.linked_in(value) IS NOT NULL
    UNION ALL
    SELECT person FROM keifuna.person_values
        WHERE "column" LIKE '連帯者(_)' AND keifuna.linked_in(value) = p_person
$$;

-- His forebears as far up as he counts as their descendant (13 years a generation, while the
-- years of life less the generations stay above nought).
CREATE FUNCTION keifuna.forebears_of(p_person uuid, p_years integer) RETURNS SETOF uuid
    LANGUAGE sql STABLE
    AS $$
    WITH RECURSIVE up AS (
        SELECT keifuna.parent_of(p_person) AS person, 1 AS depth
        UNION ALL
        SELECT keifuna.parent_of(up.person), up.depth + 1 FROM up
            WHERE up.person IS NOT NULL AND p_years - 13 * (up.depth + 1) > 0)
    SELECT person FROM up WHERE person IS NOT NULL
$$;

-- The whole family's lifespans at once, by hashing: the rule as living_persons had it, each
-- bound turned into the last year it leaves the person living. A typed date is parsed once
-- however many persons share it. The planner cannot count the rows of the parts below and
-- sorted hundreds of thousands of them to merge them; hashing them takes a third of that.
CREATE FUNCTION keifuna.all_lifespans() RETURNS TABLE (person uuid, died boolean,
                                                        living_until integer)
    LANGUAGE sql STABLE SET search_path = keifuna, pg_temp SET jit = off SET work_mem = '64MB'
    SET enable_mergejoin = off
    AS $$
    WITH RECURSIVE rule AS (SELECT years_of_life AS years FROM family),
    births AS MATERIALIZED (SELECT person, value FROM person_values WHERE "column" = '生年月日'),
    birth_years AS MATERIALIZED (SELECT value, latest_year(value) AS year
                                 FROM (SELECT DISTINCT value FROM births) AS typed),
    born AS MATERIALIZED (SELECT b.person, y.year FROM births b JOIN birth_years y USING (value)
                          WHERE y.year IS NOT NULL),
    placed AS MATERIALIZED (SELECT person, parent_in(value) AS parent FROM person_values
                            WHERE "column" = '位置'),
    parent AS (SELECT person, parent FROM placed WHERE parent IS NOT NULL),
    linked AS MATERIALIZED (SELECT person, linked_in(value) AS spouse FROM person_values
                            WHERE "column" LIKE '連帯者(_)'),
    spouse AS (SELECT person, spouse FROM linked WHERE spouse IS NOT NULL),
    descendant AS (SELECT parent AS person, person AS descendant, 1 AS depth FROM parent
                   UNION ALL
                   SELECT d.person, p.person, d.depth + 1
                   FROM descendant d JOIN parent p ON p.parent = d.descendant, rule r
                   WHERE r.years - 13 * (d.depth + 1) > 0),
    kin AS (SELECT person, parent AS relative, 45 AS more FROM parent
            UNION ALL SELECT a.person, b.person, 20 FROM parent a JOIN parent b
                ON a.parent = b.parent AND a.person <> b.person
            UNION ALL SELECT person, spouse, 40 FROM spouse
            UNION ALL SELECT spouse, person, 40 FROM spouse
            UNION ALL SELECT d.person, d.descendant, -13 * d.depth FROM descendant d, rule r
                WHERE d.depth * 13 < r.years),
    bound AS (SELECT person, min(year) + (SELECT years FROM rule) AS until FROM born GROUP BY person
              UNION ALL
              SELECT k.person, min(b.year + k.more) + (SELECT years FROM rule)
                  FROM kin k JOIN born b ON b.person = k.relative GROUP BY k.person),
    deaths AS MATERIALIZED (SELECT person, value FROM person_values WHERE "column" = '没年月日'),
    death_says AS MATERIALIZED (SELECT value, says_died(value) AS died
                                FROM (SELECT DISTINCT value FROM deaths) AS typed),
    died AS (SELECT d.person FROM deaths d JOIN death_says s USING (value) WHERE s.died)
    SELECT coalesce(b.person, d.person), d.person IS NOT NULL, b.until
        FROM (SELECT person, min(until) AS until FROM bound GROUP BY person) AS b
        FULL JOIN died d ON d.person = b.person
$$;

-- The lifespans of the persons named, each looked up through the keys: a batch changes a few
-- persons, whose relatives are a few more.
CREATE FUNCTION keifuna.lifespans_of(p_persons uuid[]) RETURNS TABLE (person uuid, died boolean,
                                                                     living_until integer)
    LANGUAGE sql STABLE SET search_path = keifuna, pg_temp
    AS $$
    WITH RECURSIVE rule AS (SELECT years_of_life AS years FROM family),
    target AS (SELECT DISTINCT t AS person FROM unnest(p_persons) AS t),
    -- Each person's children, parents' children and births are looked up one at a time
    -- (OFFSET 0 keeps each lookup apart): counting on more rows than a batch touches, the
    -- planner read every place and birth of the family at each generation instead.
    descendant AS (SELECT t.person, c.child AS descendant, 1 AS depth
                       FROM target t
                       CROSS JOIN LATERAL (SELECT child FROM children_of(t.person) AS child
                                           OFFSET 0) AS c
                   UNION ALL
                   SELECT d.person, c.child, d.depth + 1
                   FROM descendant d
                   CROSS JOIN LATERAL (SELECT child FROM children_of(d.descendant) AS child
                                       OFFSET 0) AS c, rule r
                   WHERE r.years - 13 * (d.depth + 1) > 0),
    kin AS (SELECT person, person AS relative, 0 AS more FROM target
            UNION ALL SELECT person, parent_of(person), 45 FROM target
            UNION ALL SELECT t.person, s.sibling, 20
                FROM target t
                CROSS JOIN LATERAL (SELECT sibling FROM children_of(parent_of(t.person)) AS sibling
                                    OFFSET 0) AS s
                WHERE s.sibling <> t.person
            UNION ALL SELECT t.person, s, 40 FROM target t CROSS JOIN LATERAL spouses_of(t.person) AS s
            UNION ALL SELECT d.person, d.descendant, -13 * d.depth FROM descendant d, rule r
                WHERE d.depth * 13 < r.years),
    bound AS (SELECT k.person, min(b.year + k.more) + (SELECT years FROM rule) AS until
                  FROM kin k
                  CROSS JOIN LATERAL (SELECT latest_year(v.value) AS year FROM person_values v
                                      WHERE v.person = k.relative AND v."column" = '生年月日'
                                      OFFSET 0) AS b
                  GROUP BY k.person)
    SELECT t.person, coalesce(says_died(v.value), false), b.until
        FROM target t
        LEFT JOIN bound b ON b.person = t.person
        LEFT JOIN person_values v ON v.person = t.person AND v."column" = '没年月日'
        WHERE b.until IS NOT NULL OR says_died(v.value)
$$;

-- Works the lifespans out again: of the persons named, or of everyone when none are.
CREATE FUNCTION keifuna.refresh_lifespans(p_persons uuid[]) RETURNS void
    LANGUAGE plpgsql SET search_path = keifuna, pg_temp
    AS $$
BEGIN
    IF p_persons IS NULL THEN
        DELETE FROM lifespans;
        INSERT INTO lifespans SELECT * FROM all_lifespans();
    ELSE
        DELETE FROM lifespans WHERE person IN (SELECT unnest(p_persons));
        INSERT INTO lifespans SELECT * FROM lifespans_of(p_persons);
    END IF;
END
$$;

-- After values of persons changed (each a person, column and value, as it was or as it is
-- now): the persons whose lifespan may have changed with them, worked out again. A birth counts
-- for its person's children, brothers and sisters, spouses and forebears; a place for the
-- parent it names, his children and his forebears; a link for the person it names.
CREATE FUNCTION keifuna.follow_values(p_persons uuid[], p_columns text[], p_values text[])
    RETURNS void
    LANGUAGE plpgsql SET search_path = keifuna, pg_temp
    AS $$
DECLARE
    v_years integer := (SELECT years_of_life FROM family);
    v_touched uuid[];
BEGIN
    WITH changed AS (SELECT * FROM unnest(p_persons, p_columns, p_values) AS c(person, col, value))
    SELECT array_agg(DISTINCT t) INTO v_touched FROM (
        SELECT person AS t FROM changed
        UNION ALL
        SELECT r FROM changed c,
            LATERAL (SELECT children_of(c.person)
                     UNION ALL SELECT children_of(parent_of(c.person))
                     UNION ALL SELECT spouses_of(c.person)
                     UNION ALL SELECT forebears_of(c.person, v_years)) AS k(r)
            WHERE c.col = '生年月日'
        UNION ALL
        SELECT r FROM changed c,
            LATERAL (SELECT parent_in(c.value)
                     UNION ALL SELECT children_of(parent_in(c.value))
                     UNION ALL SELECT forebears_of(parent_in(c.value), v_years)) AS k(r)
            WHERE c.col = '位置'
        UNION ALL
        SELECT linked_in(value) FROM changed WHERE col LIKE '連帯者(_)') AS touched
        WHERE t IS NOT NULL;
    PERFORM refresh_lifespans(v_touched);
END
$$;

-- After a statement that changed values: the values that count for the living rule, as they
-- were and as they are, followed; beyond so many, the whole family at once costs less.
CREATE FUNCTION keifuna.values_changed() RETURNS trigger
    LANGUAGE plpgsql SET search_path = keifuna, pg_temp
    AS $$
DECLARE
    whole_family constant integer := 1000;
    v_persons uuid[];
    v_columns text[];
    v_values text[];
BEGIN
    -- Writers take turns, as apply_batch makes them: a place changed in one transaction and
    -- its parent's birth in another would each miss what the other did.
    PERFORM pg_advisory_xact_lock(hashtext('keifuna.apply_batch'));
    IF TG_OP = 'INSERT' THEN
        SELECT array_agg(person), array_agg("column"), array_agg(value)
            INTO v_persons, v_columns, v_values
            FROM (SELECT * FROM new_values
                  WHERE "column" IN ('生年月日', '没年月日', '位置') OR "column" LIKE '連帯者(_)'
                  LIMIT whole_family + 1) AS v;
    ELSIF TG_OP = 'DELETE' THEN
        SELECT array_agg(person), array_agg("column"), array_agg(value)
            INTO v_persons, v_columns, v_values
            FROM (SELECT * FROM old_values
                  WHERE "column" IN ('生年月日', '没年月日', '位置') OR "column" LIKE '連帯者(_)'
                  LIMIT whole_family + 1) AS v;
    ELSE
        SELECT array_agg(person), array_agg("column"), array_agg(value)
            INTO v_persons, v_columns, v_values
            FROM (SELECT * FROM (SELECT * FROM old_values UNION ALL SELECT * FROM new_values) AS c
                  WHERE "column" IN ('生年月日', '没年月日', '位置') OR "column" LIKE '連帯者(_)'
                  LIMIT whole_family + 1) AS v;
    END IF;
    IF cardinality(v_persons) > whole_family THEN
        PERFORM refresh_lifespans(NULL);
    ELSIF v_persons IS NOT NULL THEN
        PERFORM follow_values(v_persons, v_columns, v_values);
    END IF;
    RETURN NULL;
END
$$;

CREATE TRIGGER lifespans_follow_inserts AFTER INSERT ON keifuna.person_values
    REFERENCING NEW TABLE AS new_values
    FOR EACH STATEMENT EXECUTE FUNCTION keifuna.values_changed();
CREATE TRIGGER lifespans_follow_updates AFTER UPDATE ON keifuna.person_values
    REFERENCING OLD TABLE AS old_values NEW TABLE AS new_values
    FOR EACH STATEMENT EXECUTE FUNCTION keifuna.values_changed();
CREATE TRIGGER lifespans_follow_deletes AFTER DELETE ON keifuna.person_values
    REFERENCING OLD TABLE AS old_values
    FOR EACH STATEMENT EXECUTE FUNCTION keifuna.values_changed();

-- The years of life are the family's: when they change, so does everyone's lifespan.
CREATE FUNCTION keifuna.years_of_life_changed() RETURNS trigger
    LANGUAGE plpgsql SET search_path = keifuna, pg_temp
    AS $$
BEGIN
    PERFORM refresh_lifespans(NULL);
    RETURN NULL;
END
$$;
CREATE TRIGGER lifespans_follow_years AFTER UPDATE OF years_of_life ON keifuna.family
    FOR EACH ROW WHEN (OLD.years_of_life IS DISTINCT FROM NEW.years_of_life)
    EXECUTE FUNCTION keifuna.years_of_life_changed();

SELECT keifuna.refresh_lifespans(NULL);

-- Everyone the family has who counts as living this year (the marks 公開 and 非公開 aside).
CREATE OR REPLACE FUNCTION keifuna.living_persons() RETURNS SETOF uuid
    LANGUAGE sql STABLE SECURITY DEFINER SET search_path = keifuna, pg_temp
    AS $$
    SELECT p.uid FROM persons p
        WHERE p.present
          AND NOT EXISTS (SELECT 1 FROM lifespans l
                          WHERE l.person = p.uid
                            AND (l.died OR l.living_until
                                           < extract(year FROM current_date)::integer))
$$;

REVOKE ALL ON FUNCTION keifuna.parent_in(text), keifuna.linked_in(text),
    keifuna.parent_of(uuid), keifuna.children_of(uuid), keifuna.spouses_of(uuid),
    keifuna.forebears_of(uuid, integer), keifuna.all_lifespans(), keifuna.lifespans_of(uuid[]),
    keifuna.refresh_lifespans(uuid[]), keifuna.follow_values(uuid[], text[], text[]),
    keifuna.values_changed(), keifuna.years_of_life_changed() FROM PUBLIC;
