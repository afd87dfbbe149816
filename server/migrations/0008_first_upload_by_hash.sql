-- A family's first upload settled with fewer detours. Every statement of it reads all the
-- changes just streamed, so it joins them by hash: looking each of a million changes' columns
-- up one at a time (a nested loop, which the planner chose for the check that stops at the
-- first fault) took two seconds. The values go in in the order the copy sent them, which is
-- by person, instead of being sorted once more.
CREATE OR REPLACE FUNCTION keifuna.settle_first_upload(p_family uuid, p_from bigint) RETURNS bigint
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = keifuna, pg_temp SET jit = off
    SET enable_nestloop = off SET work_mem = '64MB'
    AS $$
DECLARE
    max_value constant integer := 65536;
    v_fault record;
    v_missing uuid;
    v_last bigint;
BEGIN
    IF my_role() IS DISTINCT FROM 'owner' THEN
        RAISE EXCEPTION '家系図を最初に送れるのは家系図の持ち主だけです。' USING ERRCODE = '42501';
    END IF;
    IF p_family IS DISTINCT FROM (SELECT id FROM family) THEN
        RAISE EXCEPTION '別の家系図の変更です。この家系図には取り込めません。' USING ERRCODE = '22023';
    END IF;
    IF EXISTS (SELECT 1 FROM persons) THEN
        RAISE EXCEPTION 'サーバーの家系図にはすでに人物がいます。' USING ERRCODE = '22023';
    END IF;
    SELECT max(seq) INTO v_last FROM batches WHERE seq >= p_from;
    IF v_last IS NULL OR EXISTS (SELECT 1 FROM batches b WHERE b.seq >= p_from
                                 AND NOT EXISTS (SELECT 1 FROM changes c WHERE c.batch = b.seq)) THEN
        RAISE EXCEPTION '変更のまとまりの形が正しくありません。' USING ERRCODE = '22023';
    END IF;

    -- The changes just streamed are counted first, or they are planned for as an empty table
    -- and looked through once for every change.
    ANALYZE keifuna.changes, keifuna.batches;

    -- The first change that names no column (2), is too long (3), or does not add (1): a value
    -- it replaces, none it writes, a presence other than "1".
    SELECT c.ord, c."column" AS column_name,
           CASE WHEN k.name IS NULL THEN 2 WHEN octet_length(c.after) > max_value THEN 3 ELSE 1 END
               AS kind
        INTO v_fault
        FROM changes c
        LEFT JOIN columns k ON k.name = c."column"
        WHERE c.batch >= p_from
          AND (k.name IS NULL OR c.before IS NOT NULL OR c.after IS NULL
               OR octet_length(c.after) > max_value OR (c."column" = '人' AND c.after <> '1'))
        ORDER BY c.batch, c.ord
        LIMIT 1;
    IF FOUND THEN
        IF v_fault.kind = 2 THEN
            RAISE EXCEPTION '% 番目の変更の項目「%」はありません。', v_fault.ord, v_fault.column_name
                USING ERRCODE = '22023';
        ELSIF v_fault.kind = 3 THEN
            RAISE EXCEPTION '% 番目の変更の値が長すぎます（% バイトまで）。', v_fault.ord, max_value
                USING ERRCODE = '54000';
        END IF;
        RAISE EXCEPTION '% 番目の変更の形が正しくありません。', v_fault.ord USING ERRCODE = '22023';
    END IF;
    -- A person the family never had may only come with the change that adds him.
    SELECT person INTO v_missing FROM changes WHERE batch >= p_from
        GROUP BY batch, person HAVING NOT bool_or("column" = '人')
        ORDER BY person LIMIT 1;
    IF FOUND THEN
        RAISE EXCEPTION '人物 % はこの家系図にいません。', v_missing USING ERRCODE = '22023';
    END IF;

    BEGIN
        INSERT INTO persons (uid, present)
            SELECT person, true FROM changes WHERE batch >= p_from AND "column" = '人';
        -- In the order sent, which is by person: the index grows near its end without the
        -- million values sorted again.
        INSERT INTO person_values (person, "column", value)
            SELECT person, "column", after FROM changes
                WHERE batch >= p_from AND "column" <> '人'
                ORDER BY batch, ord;
    EXCEPTION WHEN unique_violation THEN
        RAISE EXCEPTION '同じ人物の同じ項目が最初の送信に二度あります。' USING ERRCODE = '22023';
    END;
    -- The tables went from nothing to a family's size: the next batches are planned (once a
    -- session) with what they hold now, not with the empty tables' figures.
    ANALYZE keifuna.persons, keifuna.person_values;
    RETURN v_last;
END
$$;
