-- trading platforms, account business settings, account change history, running inventory figures per tenant, game and status; price indexes dropped

-- The two outside trading platforms the service works with; the operator opens or closes
-- them for tenants (enabled).
CREATE TABLE platforms (
  code TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  icon_url TEXT NOT NULL DEFAULT '',
  enabled INTEGER NOT NULL DEFAULT 1 CHECK (enabled IN (0, 1)),
  login_url TEXT NOT NULL DEFAULT '',
  sort_order INTEGER NOT NULL DEFAULT 0);
INSERT INTO platforms (code, name, enabled, sort_order) VALUES ('pangxie', '螃蟹', 1, 0);
INSERT INTO platforms (code, name, enabled, sort_order) VALUES ('panzhi', '盼之', 1, 1);
CREATE TABLE tenant_account_settings (
  tenant_id TEXT PRIMARY KEY REFERENCES tenants (id) ON DELETE CASCADE,
  sale_wait_reminder_days INTEGER NOT NULL,
  updated_at TEXT NOT NULL);
-- One row per changed field of an account: display texts before and after (never a
-- password), where the change came from (manual, action, batch), the reason and who.
CREATE TABLE game_account_changes (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL REFERENCES tenants (id) ON DELETE CASCADE,
  account_id TEXT NOT NULL,
  account_version INTEGER NOT NULL,  -- the version the write produced
  field TEXT NOT NULL,
  label TEXT NOT NULL,
  before_text TEXT NOT NULL DEFAULT '',
  after_text TEXT NOT NULL DEFAULT '',
  source TEXT NOT NULL,
  reason TEXT NOT NULL DEFAULT '',
  actor_id TEXT NOT NULL,
  created_at TEXT NOT NULL);
CREATE INDEX game_account_changes_by_account ON game_account_changes (tenant_id,
  account_id, account_version);
-- Running figures of the inventory per tenant, game, sale status and health, kept by every
-- write of game_accounts in the same transaction, so that the figures of a list filtered
-- only by game and status need not visit the accounts.
CREATE TABLE game_account_summary (
  tenant_id TEXT NOT NULL REFERENCES tenants (id) ON DELETE CASCADE,
  game_id TEXT NOT NULL,
  sale_status TEXT NOT NULL,
  health TEXT NOT NULL,
  account_count INTEGER NOT NULL DEFAULT 0,
  cost_sum INTEGER NOT NULL DEFAULT 0,
  selling_sum INTEGER NOT NULL DEFAULT 0,
  intake_day_sum INTEGER NOT NULL DEFAULT 0,
  profit_sum INTEGER NOT NULL DEFAULT 0,
  profit_covered INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (tenant_id, game_id, sale_status, health));
-- A price range made the planner read whole price ranges through these indexes and sort
-- them for one page; ranges are checked on the way through the list order instead (the
-- figures index covers both prices).
DROP INDEX game_accounts_by_selling_price;
DROP INDEX game_accounts_by_cost_price;
INSERT INTO game_account_summary (tenant_id, game_id, sale_status, health, account_count,
  cost_sum, selling_sum, intake_day_sum, profit_sum, profit_covered)
  SELECT tenant_id, game_id, sale_status, health, COUNT(*), COALESCE(SUM(cost_price), 0),
  COALESCE(SUM(selling_price), 0), COALESCE(SUM(intake_day), 0),
  COALESCE(SUM(CASE WHEN cost_price IS NOT NULL AND selling_price IS NOT NULL
  THEN selling_price - cost_price END), 0),
  SUM(CASE WHEN cost_price IS NOT NULL AND selling_price IS NOT NULL THEN 1 ELSE 0 END)
  FROM game_accounts GROUP BY tenant_id, game_id, sale_status, health;
