-- The shared family: persons by 識別子, column by column, the log of the batches that changed
-- them (numbered in the order the server applied them), the conflicts a batch met, and the
-- members with their roles. One database holds one family.

CREATE TABLE keifuna.family (
    single boolean PRIMARY KEY DEFAULT true CHECK (single),
    id uuid NOT NULL,
    name text NOT NULL DEFAULT '',
    years_of_life integer NOT NULL DEFAULT 110 CHECK (years_of_life BETWEEN 1 AND 200)
);

CREATE TABLE keifuna.members (
    login name PRIMARY KEY,
    role text NOT NULL CHECK (role IN ('owner', 'editor', 'relative', 'guest'))
);

-- The columns a change may name: those of the family table that travel between copies and
-- the pseudo-columns 人 (the person exists) and 位置 (where he hangs). `protected` marks what
-- a relative never receives of a living person.
CREATE TABLE keifuna.columns (
    name text PRIMARY KEY,
    protected boolean NOT NULL DEFAULT false,
    link_slot integer -- 1..9 for 連帯者(n) and 連帯者(n)名
);
INSERT INTO keifuna.columns (name, protected) VALUES
    ('人', false), ('位置', false),
    ('氏名(姓)', false), ('名', false), ('旧姓', false), ('生年月日', true), ('現住所', true),
    ('電話', true), ('ファイル名', true), ('備考', true), ('没年月日', false), ('性別', false),
    ('姓よみ', false), ('名よみ', false), ('養子', false), ('親の配偶者', false),
    ('婚姻年月日', false), ('離婚年月日', false), ('公開', false), ('養子縁組年月日', false),
    ('離縁年月日', false), ('戒名', false), ('墓所', false), ('菩提寺', false), ('宗派', false);
INSERT INTO keifuna.columns (name, link_slot)
    SELECT format('連帯者(%s)', n), n FROM generate_series(1, 9) AS n
    UNION ALL SELECT format('連帯者(%s)名', n), n FROM generate_series(1, 9) AS n;

-- Every person the family ever had; `present` false once removed, so that a later change of
-- him is a conflict rather than an unknown person.
CREATE TABLE keifuna.persons (
    uid uuid PRIMARY KEY,
    present boolean NOT NULL
);

CREATE TABLE keifuna.person_values (
    person uuid NOT NULL REFERENCES keifuna.persons (uid),
    "column" text NOT NULL REFERENCES keifuna.columns (name),
    value text NOT NULL,
    PRIMARY KEY (person, "column")
);

CREATE TABLE keifuna.batches (
    seq bigserial PRIMARY KEY,
    id uuid NOT NULL UNIQUE,
    author text NOT NULL,
    installation text NOT NULL,
    "time" text NOT NULL,
    command text NOT NULL,
    login name NOT NULL DEFAULT session_user,
    received timestamptz NOT NULL DEFAULT now()
);

-- A batch's changes as the copy sent them, so that the copy knows the batch again.
CREATE TABLE keifuna.changes (
    batch bigint NOT NULL REFERENCES keifuna.batches (seq),
    ord integer NOT NULL,
    person uuid NOT NULL,
    "column" text NOT NULL,
    before text,
    after text,
    PRIMARY KEY (batch, ord)
);
CREATE INDEX changes_person ON keifuna.changes (person);

-- What a copy's merge keeps in its 食い違い table: the base, the server's value (ours), the
-- batch's value (theirs).
CREATE TABLE keifuna.conflicts (
    seq bigserial PRIMARY KEY,
    person uuid NOT NULL,
    "column" text NOT NULL,
    base text,
    ours text,
    theirs text,
    author text NOT NULL,
    "time" text NOT NULL,
    batch uuid NOT NULL,
    resolved boolean NOT NULL DEFAULT false
);

-- A relative's batches wait here for an editor; they change nothing by themselves.
CREATE TABLE keifuna.proposals (
    id uuid PRIMARY KEY,
    login name NOT NULL DEFAULT session_user,
    received timestamptz NOT NULL DEFAULT now(),
    batch jsonb NOT NULL
);

-- The role of the member now connected; none for anyone else.
CREATE FUNCTION keifuna.my_role() RETURNS text
    LANGUAGE sql STABLE SECURITY DEFINER SET search_path = keifuna, pg_temp
    AS $$ SELECT role FROM keifuna.members WHERE login = session_user $$;

-- Applies one batch of a copy in one transaction. Each change compares and sets: the value it
-- replaced (`before`) must be the one stored; the value it wrote already there is nothing to
-- do; anything else is a conflict, kept with both values while the server keeps its own. A
-- person removed there and changed here, or changed here and removed there, is a conflict
-- too. Applying a batch again changes nothing. A relative's batch waits as a proposal. A batch
-- that is malformed, of another family, from a member who may not write, or names a person
-- the family never had is refused whole.
CREATE FUNCTION keifuna.apply_batch(p_family uuid, p_batch jsonb) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = keifuna, pg_temp
    AS $$
DECLARE
    max_value constant integer := 65536;
    max_changes constant integer := 1000000;
    v_role text := keifuna.my_role();
    v_id uuid;
    v_seq bigint;
    v_changes jsonb;
    v_change jsonb;
    v_stored jsonb;
    v_row record;
    v_person uuid;
    v_present boolean;
    v_adds boolean;
    v_removes boolean;
    v_now text;
    v_before text;
    v_after text;
    v_clean jsonb;
    v_clashing jsonb;
    v_base_matches boolean;
    v_applied integer := 0;
    v_conflicts integer := 0;
    v_ord integer := 0;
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
       OR (p_batch ->> 'id') !~ '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$' THEN
        RAISE EXCEPTION '変更のまとまりの形が正しくありません。' USING ERRCODE = '22023';
    END IF;
    v_id := (p_batch ->> 'id')::uuid;
    v_changes := p_batch -> 'changes';
    IF jsonb_array_length(v_changes) > max_changes THEN
        RAISE EXCEPTION '変更が多すぎます（% 件まで）。', max_changes USING ERRCODE = '54000';
    END IF;
    FOR v_change IN SELECT value FROM jsonb_array_elements(v_changes) LOOP
        v_ord := v_ord + 1;
        IF jsonb_typeof(v_change) IS DISTINCT FROM 'object'
           OR jsonb_typeof(v_change -> 'person') IS DISTINCT FROM 'string'
           OR (v_change ->> 'person') !~ '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'
           OR jsonb_typeof(v_change -> 'column') IS DISTINCT FROM 'string'
           OR jsonb_typeof(v_change -> 'before') NOT IN ('string', 'null')
           OR jsonb_typeof(v_change -> 'after') NOT IN ('string', 'null')
           OR NOT (v_change ? 'before') OR NOT (v_change ? 'after')
           OR (v_change ->> 'before') IS NOT DISTINCT FROM (v_change ->> 'after') THEN
            RAISE EXCEPTION '% 番目の変更の形が正しくありません。', v_ord USING ERRCODE = '22023';
        END IF;
        IF NOT EXISTS (SELECT 1 FROM columns WHERE name = v_change ->> 'column') THEN
            RAISE EXCEPTION '% 番目の変更の項目「%」はありません。', v_ord, v_change ->> 'column'
                USING ERRCODE = '22023';
        END IF;
        IF octet_length(v_change ->> 'before') > max_value
           OR octet_length(v_change ->> 'after') > max_value THEN
            RAISE EXCEPTION '% 番目の変更の値が長すぎます（% バイトまで）。', v_ord, max_value
                USING ERRCODE = '54000';
        END IF;
    END LOOP;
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

    INSERT INTO changes (batch, ord, person, "column", before, after)
        SELECT v_seq, e.ordinality, (e.value ->> 'person')::uuid, e.value ->> 'column',
               e.value ->> 'before', e.value ->> 'after'
            FROM jsonb_array_elements(v_changes) WITH ORDINALITY AS e;

    -- Person by person, as a copy's merge does: the changes sorted once by person, each
    -- person's classified as they come and settled at his last.
    FOR v_row IN
        SELECT (e.value ->> 'person')::uuid AS person, e.value AS change,
               bool_or(e.value ->> 'column' = '人' AND e.value -> 'before' = 'null')
                   OVER whole AS adds,
               bool_or(e.value ->> 'column' = '人' AND e.value -> 'after' = 'null')
                   OVER whole AS removes,
               row_number() OVER ordered = count(*) OVER whole AS last
            FROM jsonb_array_elements(v_changes) WITH ORDINALITY AS e
            WINDOW whole AS (PARTITION BY (e.value ->> 'person')::uuid),
                   ordered AS (PARTITION BY (e.value ->> 'person')::uuid ORDER BY e.ordinality)
            ORDER BY 1, e.ordinality
    LOOP
        IF v_person IS DISTINCT FROM v_row.person THEN
            v_person := v_row.person;
            v_adds := v_row.adds;
            v_removes := v_row.removes;
            IF v_adds THEN
                INSERT INTO persons (uid, present) VALUES (v_person, false) ON CONFLICT DO NOTHING;
            END IF;
            SELECT present INTO v_present FROM persons WHERE uid = v_person;
            IF NOT FOUND THEN
                RAISE EXCEPTION '人物 % はこの家系図にいません。', v_person USING ERRCODE = '22023';
            END IF;
            v_clean := '[]';
            v_clashing := '[]';
        END IF;
        v_change := v_row.change;
        v_before := v_change ->> 'before';
        v_after := v_change ->> 'after';
        IF NOT v_present AND NOT v_adds THEN
            -- Removed here, changed there: the other copy's value waits for a person.
            IF v_change ->> 'column' <> '人' THEN
                INSERT INTO conflicts (person, "column", base, ours, theirs, author, "time", batch)
                    VALUES (v_person, v_change ->> 'column', v_before, NULL, v_after,
                            p_batch ->> 'author', p_batch ->> 'time', v_id);
                v_conflicts := v_conflicts + 1;
            END IF;
            CONTINUE;
        END IF;
        IF v_change ->> 'column' = '人' THEN
            v_now := CASE WHEN v_present THEN '1' END;
        ELSE
            SELECT value INTO v_now FROM person_values
                WHERE person = v_person AND "column" = v_change ->> 'column';
            IF NOT FOUND THEN
                v_now := NULL;
            END IF;
        END IF;
        IF v_now IS NOT DISTINCT FROM v_before AND v_now IS DISTINCT FROM v_after THEN
            v_clean := v_clean || jsonb_build_array(v_change);
        ELSIF v_now IS DISTINCT FROM v_after THEN
            v_clashing := v_clashing || jsonb_build_array(v_change || jsonb_build_object('now', v_now));
        END IF;
        IF NOT v_row.last THEN
            CONTINUE;
        END IF;
        IF v_removes AND v_present THEN
            -- Removed there: only when nothing here changed since, column by column.
            v_base_matches := NOT EXISTS (
                SELECT 1 FROM person_values pv WHERE pv.person = v_person
                    AND NOT EXISTS (SELECT 1 FROM jsonb_array_elements(v_changes) AS e
                                    WHERE (e.value ->> 'person')::uuid = v_person
                                      AND e.value ->> 'column' = pv."column"
                                      AND e.value ->> 'before' = pv.value));
            IF jsonb_array_length(v_clashing) > 0 OR NOT v_base_matches THEN
                INSERT INTO conflicts (person, "column", base, ours, theirs, author, "time", batch)
                    VALUES (v_person, '人', '1', '1', NULL, p_batch ->> 'author',
                            p_batch ->> 'time', v_id);
                v_conflicts := v_conflicts + 1;
                CONTINUE;
            END IF;
            DELETE FROM person_values WHERE person = v_person;
            UPDATE persons SET present = false WHERE uid = v_person;
            v_applied := v_applied + jsonb_array_length(v_clean);
            CONTINUE;
        END IF;
        FOR v_change IN SELECT value FROM jsonb_array_elements(v_clashing) LOOP
            INSERT INTO conflicts (person, "column", base, ours, theirs, author, "time", batch)
                VALUES (v_person, v_change ->> 'column', v_change ->> 'before',
                        v_change ->> 'now', v_change ->> 'after', p_batch ->> 'author',
                        p_batch ->> 'time', v_id);
            v_conflicts := v_conflicts + 1;
        END LOOP;
        FOR v_change IN SELECT value FROM jsonb_array_elements(v_clean) LOOP
            IF v_change ->> 'column' = '人' THEN
                UPDATE persons SET present = (v_change ->> 'after') IS NOT NULL
                    WHERE uid = v_person;
            ELSIF v_change -> 'after' = 'null' THEN
                DELETE FROM person_values
                    WHERE person = v_person AND "column" = v_change ->> 'column';
            ELSE
                INSERT INTO person_values (person, "column", value)
                    VALUES (v_person, v_change ->> 'column', v_change ->> 'after')
                    ON CONFLICT (person, "column") DO UPDATE SET value = EXCLUDED.value;
            END IF;
        END LOOP;
        v_applied := v_applied + jsonb_array_length(v_clean);
    END LOOP;
    RETURN jsonb_build_object('status', 'applied', 'seq', v_seq, 'applied', v_applied,
                              'conflicts', v_conflicts);
END
$$;
