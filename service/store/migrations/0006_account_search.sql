-- inventory search index (trigrams of the searched texts, kept by triggers); figures index with the game

-- The texts the inventory's search looks in, as trigrams: a search of three characters or more
-- finds substrings (Chinese included) through the index instead of reading every account. The
-- index reads its texts from game_accounts (external content) by rowid; the triggers below keep
-- it in step with every write. The store never runs VACUUM, which may renumber the rowids of a
-- table without an INTEGER PRIMARY KEY; after one, rebuild the index:
--   INSERT INTO game_account_search (game_account_search) VALUES ('rebuild');
CREATE VIRTUAL TABLE game_account_search USING fts5(
  number, bound_phone, seller_phone, uid, product_title, login_account,
  content = 'game_accounts', tokenize = 'trigram');
CREATE TRIGGER game_account_search_insert AFTER INSERT ON game_accounts BEGIN
  INSERT INTO game_account_search (rowid, number, bound_phone, seller_phone, uid, product_title,
    login_account)
  VALUES (new.rowid, new.number, new.bound_phone, new.seller_phone, new.uid, new.product_title,
    new.login_account);
END;
CREATE TRIGGER game_account_search_delete AFTER DELETE ON game_accounts BEGIN
  INSERT INTO game_account_search (game_account_search, rowid, number, bound_phone, seller_phone,
    uid, product_title, login_account)
  VALUES ('delete', old.rowid, old.number, old.bound_phone, old.seller_phone, old.uid,
    old.product_title, old.login_account);
END;
CREATE TRIGGER game_account_search_update AFTER UPDATE OF number, bound_phone, seller_phone, uid,
  product_title, login_account ON game_accounts BEGIN
  INSERT INTO game_account_search (game_account_search, rowid, number, bound_phone, seller_phone,
    uid, product_title, login_account)
  VALUES ('delete', old.rowid, old.number, old.bound_phone, old.seller_phone, old.uid,
    old.product_title, old.login_account);
  INSERT INTO game_account_search (rowid, number, bound_phone, seller_phone, uid, product_title,
    login_account)
  VALUES (new.rowid, new.number, new.bound_phone, new.seller_phone, new.uid, new.product_title,
    new.login_account);
END;
INSERT INTO game_account_search (game_account_search) VALUES ('rebuild');

-- The figures of a list narrowed by game (with statuses, prices …) read only this index: the
-- game joins the columns it covers. Its leading columns stay, so that the status filter and the
-- figures of a whole tenant use it as before.
DROP INDEX game_accounts_figures;
CREATE INDEX game_accounts_figures ON game_accounts (tenant_id, shelf_state, sale_status, health,
  cost_price, selling_price, intake_day, game_id);
