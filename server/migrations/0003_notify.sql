-- Every batch the server numbers is announced on the channel keifuna_batches (its number as
-- the payload) when its transaction commits, so that open copies take it in at once instead
-- of asking again and again.
CREATE FUNCTION keifuna.announce_batch() RETURNS trigger
    LANGUAGE plpgsql SET search_path = keifuna, pg_temp
    AS $$
BEGIN
    PERFORM pg_notify('keifuna_batches', NEW.seq::text);
    RETURN NULL;
END
$$;
CREATE TRIGGER batches_announced AFTER INSERT ON keifuna.batches
    FOR EACH ROW EXECUTE FUNCTION keifuna.announce_batch();
