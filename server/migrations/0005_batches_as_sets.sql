-- A batch is applied in a few statements over all of its changes instead of one change at a
-- time: sharing a family of 100,000 persons sends over a million changes, which took minutes
-- change by change. What a batch does is unchanged: every change compares and sets against
-- the values stored before the batch, a person removed there and changed here (or the other
-- way) is a conflict, a batch sent again changes nothing, a relative's batch waits.
-- Its statements are planned once per session: their plans do not depend on the batch.
CREATE OR REPLACE FUNCTION keifuna.apply_batch(p_family uuid, p_batch jsonb) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = keifuna, pg_temp SET plan_cache_mode = force_generic_plan
    AS $$
DECLARE
    max_value constant integer := 65536;
    max_changes constant integer := 1000000;
    uuid_form constant text := '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$';
    v_role text := keifuna.my_role();
    v_id uuid;
    v_seq bigint;
    v_changes jsonb;
    v_stored jsonb;
    v_fault record;
    v_missing uuid;
    v_applied integer;
    v_conflicts integer;
BEGIN
    IF v_role IS NULL THEN
        RAISE EXCEPTION 'この家系図の参加者として登録されていません。' USING ERRCODE = '42501';
    END IF;
    IF p_family IS DISTINCT FROM (SELECT id FROM family) THEN
        RAISE EXCEPTION '別の家系図の変更です。この家系図には取り込めません。' USING ERRCODE = '22023';
    END IF;
    IF v_role = 'guest' THEN
        RAISE EXCEPTION '閲覧だけの参加者は変更を送れません。' USING ERRCODE = '42501';
    END IF;
    IF jsonb_typeof(p_batch) IS DISTINCT FROM 'object'
       OR jsonb_typeof(p_batch -> 'id') IS DISTINCT FROM 'string'
       OR jsonb_typeof(p_batch -> 'changes') IS DISTINCT FROM 'array'
       OR jsonb_array_length(p_batch -> 'changes') = 0
       OR jsonb_typeof(p_batch -> 'author') IS DISTINCT FROM 'string'
       OR jsonb_typeof(p_batch -> 'installation') IS DISTINCT FROM 'string'
       OR jsonb_typeof(p_batch -> 'time') IS DISTINCT FROM 'string'
       OR jsonb_typeof(p_batch -> 'command') IS DISTINCT FROM 'string'
       OR (p_batch ->> 'id') !~ uuid_form THEN
        RAISE EXCEPTION '変更のまとまりの形が正しくありません。' USING ERRCODE = '22023';
    END IF;
    v_id := (p_batch ->> 'id')::uuid;
    v_changes := p_batch -> 'changes';
    IF jsonb_array_length(v_changes) > max_changes THEN
        RAISE EXCEPTION '変更が多すぎます（% 件まで）。', max_changes USING ERRCODE = '54000';
    END IF;

    -- The first change that is malformed (1), names no column (2) or is too long (3).
    SELECT e.ordinality AS ord, e.value ->> 'column' AS column_name,
           CASE WHEN NOT e.well_formed THEN 1 WHEN c.name IS NULL THEN 2 ELSE 3 END AS kind
        INTO v_fault
        FROM (SELECT x.value, x.ordinality,
                     coalesce(jsonb_typeof(x.value) = 'object'
                              AND jsonb_typeof(x.value -> 'person') = 'string'
                              AND (x.value ->> 'person') ~ uuid_form
                              AND jsonb_typeof(x.value -> 'column') = 'string'
                              AND x.value ? 'before' AND x.value ? 'after'
                              AND jsonb_typeof(x.value -> 'before') IN ('string', 'null')
                              AND jsonb_typeof(x.value -> 'after') IN ('string', 'null')
                              AND (x.value ->> 'before') IS DISTINCT FROM (x.value ->> 'after'),
                              false) AS well_formed
              FROM jsonb_array_elements(v_changes) WITH ORDINALITY AS x
              -- Judged once per change, not again in the join.
              OFFSET 0) AS e
        LEFT JOIN columns c ON e.well_formed AND c.name = e.value ->> 'column'
        WHERE NOT e.well_formed OR c.name IS NULL
           OR coalesce(octet_length(e.value ->> 'before') > max_value, false)
           OR coalesce(octet_length(e.value ->> 'after') > max_value, false)
        ORDER BY e.ordinality
        LIMIT 1;
    IF FOUND THEN
        IF v_fault.kind = 1 THEN
            RAISE EXCEPTION '% 番目の変更の形が正しくありません。', v_fault.ord
                USING ERRCODE = '22023';
        ELSIF v_fault.kind = 2 THEN
            RAISE EXCEPTION '% 番目の変更の項目「%」はありません。', v_fault.ord, v_fault.column_name
                USING ERRCODE = '22023';
        END IF;
        RAISE EXCEPTION '% 番目の変更の値が長すぎます（% バイトまで）。', v_fault.ord, max_value
            USING ERRCODE = '54000';
    END IF;
    IF v_role = 'relative' THEN
        INSERT INTO proposals (id, batch) VALUES (v_id, p_batch) ON CONFLICT (id) DO NOTHING;
        RETURN jsonb_build_object('status', 'proposed');
    END IF;

    -- One batch at a time: the server numbers batches in the order they commit, so that a copy
    -- that took in every batch up to a number never misses one committed later below it.
    PERFORM pg_advisory_xact_lock(hashtext('keifuna.apply_batch'));

    -- A batch sent twice (a copy that lost the answer) is known by its id; one of the same id
    -- and other changes is forged.
    INSERT INTO batches (id, author, installation, "time", command)
        VALUES (v_id, p_batch ->> 'author', p_batch ->> 'installation', p_batch ->> 'time',
                p_batch ->> 'command')
        ON CONFLICT (id) DO NOTHING
        RETURNING seq INTO v_seq;
    IF v_seq IS NULL THEN
        SELECT coalesce(jsonb_agg(jsonb_build_object('person', c.person, 'column', c."column",
                                                     'before', c.before, 'after', c.after)
                                  ORDER BY c.ord), '[]')
            INTO v_stored
            FROM changes c JOIN batches b ON c.batch = b.seq WHERE b.id = v_id;
        IF v_stored IS DISTINCT FROM (
               SELECT jsonb_agg(jsonb_build_object('person', e.value ->> 'person',
                                                   'column', e.value ->> 'column',
                                                   'before', e.value -> 'before',
                                                   'after', e.value -> 'after') ORDER BY e.ordinality)
                   FROM jsonb_array_elements(v_changes) WITH ORDINALITY AS e) THEN
            RAISE EXCEPTION '変更 % は、サーバーにある同じ識別子の変更と内容が違います。', v_id
                USING ERRCODE = '22023';
        END IF;
        RETURN jsonb_build_object('status', 'known',
                                  'seq', (SELECT seq FROM batches WHERE id = v_id));
    END IF;

    -- A person the family never had may only come with the change that adds him.
    SELECT n.person INTO v_missing
        FROM (SELECT (e.value ->> 'person')::uuid AS person,
                     bool_or(e.value ->> 'column' = '人' AND e.value -> 'before' = 'null') AS adds
              FROM jsonb_array_elements(v_changes) AS e GROUP BY 1) AS n
        WHERE NOT n.adds AND (SELECT true FROM persons p WHERE p.uid = n.person) IS NULL
        ORDER BY n.person
        LIMIT 1;
    IF FOUND THEN
        RAISE EXCEPTION '人物 % はこの家系図にいません。', v_missing USING ERRCODE = '22023';
    END IF;

    -- Every part below reads the family as it was before the batch, as the changes' before
    -- values do. The stored values are looked up person by person through the keys: a batch is
    -- mostly a few changes, and joining whole tables would cost each of them the family's size.
    WITH incoming AS MATERIALIZED (
        SELECT e.ordinality::integer AS ord, (e.value ->> 'person')::uuid AS person,
               e.value ->> 'column' AS col, e.value ->> 'before' AS before,
               e.value ->> 'after' AS after
            FROM jsonb_array_elements(v_changes) WITH ORDINALITY AS e),
    logged AS (
        INSERT INTO changes (batch, ord, person, "column", before, after)
            SELECT v_seq, ord, person, col, before, after FROM incoming),
    judged AS MATERIALIZED (
        SELECT s.*,
               bool_or(s.col = '人' AND s.before IS NULL) OVER whole AS adds,
               bool_or(s.col = '人' AND s.after IS NULL) OVER whole AS removes,
               CASE WHEN s.col = '人' THEN CASE WHEN s.present THEN '1' END ELSE s.stored END
                   AS now
            FROM (SELECT i.*,
                         coalesce((SELECT p.present FROM persons p WHERE p.uid = i.person),
                                  false) AS present,
                         (SELECT v.value FROM person_values v
                              WHERE v.person = i.person AND v."column" = i.col) AS stored
                  FROM incoming i) AS s
            WINDOW whole AS (PARTITION BY s.person)),
    -- waiting: removed here, changed there, so the other copy's value waits for a person;
    -- clean: the value is still the one the change replaced; clashing: it is neither that one
    -- nor the new one; done: it is the new one already.
    classed AS MATERIALIZED (
        SELECT j.*, j.removes AND j.present AS removal,
               CASE WHEN NOT j.present AND NOT j.adds THEN 'waiting'
                    WHEN j.now IS NOT DISTINCT FROM j.before
                         AND j.now IS DISTINCT FROM j.after THEN 'clean'
                    WHEN j.now IS DISTINCT FROM j.after THEN 'clashing'
                    ELSE 'done' END AS kind
            FROM judged j),
    -- Removed there: only when nothing here changed since, that is when every value stored
    -- here is one that a change of the removal replaced.
    removals AS MATERIALIZED (
        SELECT c.person, max(c.ord) AS ord,
               bool_or(c.kind = 'clashing')
               OR (SELECT count(*) FROM person_values v WHERE v.person = c.person)
                  > count(DISTINCT c.col) FILTER (WHERE c.col <> '人' AND c.before = c.now)
                   AS refused
            FROM classed c WHERE c.removal GROUP BY c.person),
    -- The last clean change of each person and column, for persons not being removed.
    settled AS MATERIALIZED (
        SELECT DISTINCT ON (c.person, c.col) c.person, c.col, c.after
            FROM classed c WHERE c.kind = 'clean' AND NOT c.removal
            ORDER BY c.person, c.col, c.ord DESC),
    conflicted AS (
        INSERT INTO conflicts (person, "column", base, ours, theirs, author, "time", batch)
            SELECT k.person, k.col, k.base, k.ours, k.theirs, p_batch ->> 'author',
                   p_batch ->> 'time', v_id
            FROM (SELECT person, ord, col, before AS base, NULL::text AS ours, after AS theirs
                      FROM classed WHERE kind = 'waiting' AND col <> '人'
                  UNION ALL
                  SELECT person, ord, '人', '1', '1', NULL FROM removals WHERE refused
                  UNION ALL
                  SELECT person, ord, col, before, now, after
                      FROM classed WHERE kind = 'clashing' AND NOT removal) AS k
            ORDER BY k.person, k.ord
            RETURNING 1),
    added AS (
        INSERT INTO persons (uid, present)
            SELECT person, true FROM settled WHERE col = '人' AND after IS NOT NULL
            ON CONFLICT (uid) DO UPDATE SET present = true),
    removed AS (
        UPDATE persons SET present = false
            WHERE uid IN (SELECT person FROM removals WHERE NOT refused)),
    emptied AS (
        DELETE FROM person_values
            WHERE person IN (SELECT person FROM removals WHERE NOT refused)),
    cleared AS (
        DELETE FROM person_values
            WHERE (person, "column") IN (SELECT person, col FROM settled
                                         WHERE col <> '人' AND after IS NULL)),
    written AS (
        INSERT INTO person_values (person, "column", value)
            SELECT person, col, after FROM settled WHERE col <> '人' AND after IS NOT NULL
            ON CONFLICT (person, "column") DO UPDATE SET value = EXCLUDED.value)
    SELECT (SELECT count(*) FROM classed c
                WHERE c.kind = 'clean'
                  AND (NOT c.removal
                       OR c.person IN (SELECT person FROM removals WHERE NOT refused))),
           (SELECT count(*) FROM conflicted)
        INTO v_applied, v_conflicts;
    RETURN jsonb_build_object('status', 'applied', 'seq', v_seq, 'applied', v_applied,
                              'conflicts', v_conflicts);
END
$$;

-- Only apply_batch writes these tables, and it checks what the references would: the batch
-- row comes first, a column is one of the family's, a value's person is added with it. Checked
-- again row by row, they took half the time of a large batch.
ALTER TABLE keifuna.changes DROP CONSTRAINT changes_batch_fkey;
ALTER TABLE keifuna.person_values DROP CONSTRAINT person_values_person_fkey;
ALTER TABLE keifuna.person_values DROP CONSTRAINT person_values_column_fkey;
-- Changes are read by batch only.
DROP INDEX keifuna.changes_person;
