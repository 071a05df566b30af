-- recovery settlements and sales of game accounts

-- Payments to the seller of an account, recorded against its recovery order: the order owes
-- the account's cost price and has paid the sum of its settlements. by_id is the user who
-- recorded a payment, or "system" for an automatic entry. Money in cents.
CREATE TABLE recovery_settlements (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL REFERENCES tenants (id) ON DELETE CASCADE,
  account_id TEXT NOT NULL REFERENCES game_accounts (id) ON DELETE CASCADE,
  amount INTEGER NOT NULL,
  by_id TEXT NOT NULL,
  by_name TEXT NOT NULL DEFAULT '',
  settled_at TEXT NOT NULL,
  notes TEXT NOT NULL DEFAULT '');
CREATE INDEX recovery_settlements_by_account ON recovery_settlements (account_id, settled_at);
-- Sales of accounts on a trading platform (channel_id: the platform's code; channel_name as
-- shown when sold). sale_price NULL: only the platform's list price is known. refunds: JSON
-- list of {amount (cents), reason, returned, refundedAt}. An account has at most one sale that
-- was not cancelled: its current sale.
CREATE TABLE game_account_sales (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL REFERENCES tenants (id) ON DELETE CASCADE,
  account_id TEXT NOT NULL REFERENCES game_accounts (id) ON DELETE CASCADE,
  channel_id TEXT NOT NULL DEFAULT '',
  channel_name TEXT NOT NULL DEFAULT '',
  order_no TEXT NOT NULL DEFAULT '',
  sale_price INTEGER,
  refunds TEXT NOT NULL DEFAULT '[]',
  sold_at TEXT,
  completed_at TEXT,
  canceled_at TEXT,
  created_at TEXT NOT NULL);
CREATE UNIQUE INDEX game_account_sales_current ON game_account_sales (account_id)
  WHERE canceled_at IS NULL;
CREATE INDEX game_account_sales_by_account ON game_account_sales (account_id, created_at);
