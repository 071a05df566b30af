-- PostgreSQL's own indexes for the inventory list

-- The list orders by intake with empty intake first going up and last going down, as SQLite
-- does. An index keeps empty values last unless told otherwise, so read backwards it gives
-- them first: PostgreSQL could not walk it for a page and sorted every matching account
-- instead. With empty values first the index serves both directions.
DROP INDEX game_accounts_by_acquired;
CREATE INDEX game_accounts_by_acquired ON game_accounts (tenant_id, acquired_at NULLS FIRST, id);
