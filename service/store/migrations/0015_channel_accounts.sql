-- stores: a tenant's seller accounts on the trading platforms with their sign-ins and distribution settings; notifications

-- A store. The login account, its password and the platform session are kept sealed under the
-- service's secret key (opened only to sign in or to call the platform); `login_account_masked`
-- is what the workbench may show. `connection_status` is unverified, connecting, verified or
-- expired; `login_error` the platform's word on the last failed sign-in. `distribution` is JSON.
CREATE TABLE channel_accounts (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  channel_code TEXT NOT NULL,
  account_type TEXT NOT NULL,
  enabled INTEGER NOT NULL CHECK (enabled IN (0, 1)),
  store_name TEXT NOT NULL,
  notes TEXT NOT NULL,
  external_user_id TEXT NOT NULL,
  connection_status TEXT NOT NULL,
  login_error TEXT NOT NULL,
  login_account_sealed TEXT NOT NULL,
  login_account_masked TEXT NOT NULL,
  password_sealed TEXT NOT NULL,
  session_sealed TEXT NOT NULL,
  seller_phone TEXT NOT NULL,
  contact_qq TEXT NOT NULL,
  contact_wechat TEXT NOT NULL,
  sub_account_id TEXT NOT NULL,
  distribution TEXT NOT NULL,
  checked_at TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL);
CREATE INDEX channel_accounts_by_tenant ON channel_accounts (tenant_id, channel_code, created_at);
CREATE INDEX channel_accounts_by_status ON channel_accounts (connection_status, enabled);

-- Notices for the people of a workspace (a tenant's id, or "platform"); `user_id` empty
-- addresses everyone there.
CREATE TABLE notifications (
  id TEXT PRIMARY KEY,
  workspace TEXT NOT NULL,
  user_id TEXT NOT NULL,
  kind TEXT NOT NULL,
  title TEXT NOT NULL,
  body TEXT NOT NULL,
  subject_id TEXT NOT NULL,
  created_at TEXT NOT NULL,
  read_at TEXT);
CREATE INDEX notifications_by_workspace ON notifications (workspace, created_at);

-- The task parts of a store (a store with tasks is kept; its queued items stop when it is
-- switched off).
CREATE INDEX platform_task_stores_by_channel ON platform_task_stores (channel_id);
