-- The living rule follows descendants as far down as the program does: a person whose
-- grandchild was born more than the years of life less 26 back is no living person (less 39
-- for a great-grandchild, and so on while the years stay above nought), as the unnamed
-- forebear of a family whose grandchild was born a century ago is not.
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
    parent AS (SELECT person, anchor::uuid AS parent FROM placed
               WHERE pattern ~ '^\*[0-9]{2}$'
                 AND anchor ~ '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'),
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
    SELECT uid FROM persons WHERE present AND uid NOT IN (SELECT person FROM dead)
$$;
