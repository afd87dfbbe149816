-- The policies settle who reads once per statement instead of once per row: asked row by
-- row, may_read worked out the living for every value a relative or guest read, so that
-- pulling 10,000 changes cost a relative minutes. The reader's role is now a value of the
-- statement ((SELECT my_role()), planned once); owners and editors read without further
-- question, and a relative's rows are looked up in the persons withheld from him, worked out
-- once. What each role receives is unchanged.

-- The living worked out as before, but by hashing: the dead were left out with "NOT IN" over a
-- list judged too large to hash, gone through for every person, and the parent links, whose
-- number the planner guessed at one from their two patterns, were paired each with every
-- other for the siblings. Both grew with the square of the family: 15 seconds for 8,000
-- persons.
CREATE OR REPLACE FUNCTION keifuna.living_persons() RETURNS SETOF uuid
    LANGUAGE sql STABLE SECURITY DEFINER SET search_path = keifuna, pg_temp
    AS $$
    WITH RECURSIVE rule AS (SELECT years_of_life AS years,
                                   extract(year FROM current_date)::integer AS now
                            FROM family),
    born AS (SELECT person, latest_year(value) AS year FROM person_values
             WHERE "column" = '生年月日'),
    placed AS (SELECT person, split_part(value, '|', 1) AS anchor, split_part(value, '|', 2) AS pattern
               FROM person_values WHERE "column" = '位置'),
    -- Tested in one expression, so that the planner counts on most places being a child's.
    parent AS (SELECT person, parent FROM (
                   SELECT person, CASE WHEN pattern ~ '^\*[0-9]{2}$'
                       AND anchor ~ '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'
                       THEN anchor::uuid END AS parent
                   FROM placed) AS child
               WHERE parent IS NOT NULL),
    spouse AS (SELECT person, value::uuid AS spouse FROM person_values
               WHERE "column" IN (SELECT name FROM columns WHERE name LIKE '連帯者(_)')
                 AND value ~ '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'),
    -- Each person's descendants, a generation (13 years) at a time while the years of life
    -- less the generations stay above nought; the bound also ends a loop in broken links.
    descendant AS (SELECT parent AS person, person AS descendant, 1 AS depth FROM parent
                   UNION ALL
                   SELECT d.person, p.person, d.depth + 1
                   FROM descendant d JOIN parent p ON p.parent = d.descendant, rule r
                   WHERE r.years - 13 * (d.depth + 1) > 0),
    -- A relative whose birth lies further back than a living person's relative's could.
    kin AS (SELECT person, parent AS relative, 45 AS more FROM parent
            UNION ALL SELECT a.person, b.person, 20 FROM parent a JOIN parent b
                ON a.parent = b.parent AND a.person <> b.person
            UNION ALL SELECT person, spouse, 40 FROM spouse
            UNION ALL SELECT spouse, person, 40 FROM spouse),
    dead AS (SELECT person FROM person_values WHERE "column" = '没年月日' AND says_died(value)
             UNION SELECT b.person FROM born b, rule r WHERE b.year < r.now - r.years
             UNION SELECT k.person FROM kin k JOIN born b ON b.person = k.relative, rule r
                 WHERE b.year < r.now - (r.years + k.more)
             UNION SELECT d.person FROM descendant d JOIN born b ON b.person = d.descendant,
                 rule r WHERE d.depth * 13 < r.years AND b.year < r.now - (r.years - 13 * d.depth))
    SELECT uid FROM persons WHERE present EXCEPT SELECT person FROM dead
$$;

-- The persons whose protected columns the relative now connected does not receive; nobody
-- for anyone else. A relative learns nothing from it that his reads do not show: those are
-- the persons whose protected columns he finds empty.
CREATE FUNCTION keifuna.withheld_persons() RETURNS SETOF uuid
    LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = keifuna, pg_temp
    AS $$
BEGIN
    IF my_role() = 'relative' THEN
        RETURN QUERY SELECT protected_persons();
    END IF;
END
$$;

-- The persons a guest now connected receives; nobody for anyone else. They are the rows of
-- persons he reads.
CREATE FUNCTION keifuna.guest_persons() RETURNS SETOF uuid
    LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = keifuna, pg_temp
    AS $$
BEGIN
    IF my_role() = 'guest' THEN
        RETURN QUERY SELECT published_dead();
    END IF;
END
$$;
GRANT EXECUTE ON FUNCTION keifuna.withheld_persons(), keifuna.guest_persons() TO PUBLIC;

DROP POLICY by_role ON keifuna.persons;
CREATE POLICY by_role ON keifuna.persons FOR SELECT
    USING ((SELECT keifuna.my_role()) IN ('owner', 'editor', 'relative')
           OR ((SELECT keifuna.my_role()) = 'guest'
               AND uid IN (SELECT keifuna.guest_persons())));

-- A guest's values still go through may_read, which also looks at the persons a value names;
-- the rows of persons he does not receive are left out before it is asked.
DROP POLICY by_role ON keifuna.person_values;
CREATE POLICY by_role ON keifuna.person_values FOR SELECT
    USING ((SELECT keifuna.my_role()) IN ('owner', 'editor')
           OR ((SELECT keifuna.my_role()) = 'relative'
               AND ("column" IN (SELECT name FROM keifuna.columns WHERE NOT protected)
                    OR person NOT IN (SELECT keifuna.withheld_persons())))
           OR ((SELECT keifuna.my_role()) = 'guest'
               AND person IN (SELECT keifuna.guest_persons())
               AND keifuna.may_read(person, "column", ARRAY[value])));

DROP POLICY by_role ON keifuna.changes;
CREATE POLICY by_role ON keifuna.changes FOR SELECT
    USING ((SELECT keifuna.my_role()) IN ('owner', 'editor')
           OR ((SELECT keifuna.my_role()) = 'relative'
               AND ("column" IN (SELECT name FROM keifuna.columns WHERE NOT protected)
                    OR person NOT IN (SELECT keifuna.withheld_persons())))
           OR ((SELECT keifuna.my_role()) = 'guest'
               AND person IN (SELECT keifuna.guest_persons())
               AND keifuna.may_read(person, "column", ARRAY[before, after])));
