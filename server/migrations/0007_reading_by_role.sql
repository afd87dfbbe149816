-- The policies settle who reads once per statement instead of once per row: asked row by
-- row, may_read worked out the living for every value a relative or guest read, so that
-- pulling 10,000 changes cost a relative minutes. The reader's role is now a value of the
-- statement ((SELECT my_role()), planned once); owners and editors read without further
-- question, and a relative's rows are looked up in the persons withheld from him, worked out
-- once. What each role receives is unchanged.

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
