-- inventory search index (trigrams of the searched texts); figures index with the game

-- Trigram indexes on each searched text: the search's LIKE conditions (ILIKE here) find their
-- substrings, Chinese included, through them instead of reading every account.
CREATE EXTENSION IF NOT EXISTS pg_trgm;
CREATE INDEX game_accounts_search_number ON game_accounts USING gin (number gin_trgm_ops);
CREATE INDEX game_accounts_search_bound_phone ON game_accounts
  USING gin (bound_phone gin_trgm_ops);
CREATE INDEX game_accounts_search_seller_phone ON game_accounts
  USING gin (seller_phone gin_trgm_ops);
CREATE INDEX game_accounts_search_uid ON game_accounts USING gin (uid gin_trgm_ops);
CREATE INDEX game_accounts_search_product_title ON game_accounts
  USING gin (product_title gin_trgm_ops);
CREATE INDEX game_accounts_search_login_account ON game_accounts
  USING gin (login_account gin_trgm_ops);

-- The figures of a list narrowed by game read only this index.
DROP INDEX game_accounts_figures;
CREATE INDEX game_accounts_figures ON game_accounts (tenant_id, shelf_state, sale_status, health,
  cost_price, selling_price, intake_day, game_id);
