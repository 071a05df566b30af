-- game accounts with their attribute values, tags, idempotency keys and credential reveals; attribute designs of the games

-- Statuses are stable codes: sale_status unlisted | listed | selling | sold | after_sale,
-- health normal | problem | void; shelf_state is the one status of the inventory filter
-- (the health when it is not normal, else the sale status), kept by every write. Money in
-- cents (NULL = unknown). password_sealed: AES-256-GCM of the game password, never clear.
CREATE TABLE game_accounts (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL REFERENCES tenants (id) ON DELETE CASCADE,
  number TEXT NOT NULL,
  version INTEGER NOT NULL DEFAULT 1,
  game_id TEXT NOT NULL,
  account_type TEXT NOT NULL DEFAULT '',
  server_id TEXT NOT NULL DEFAULT '',
  login_account TEXT NOT NULL,
  password_sealed TEXT,
  uid TEXT NOT NULL DEFAULT '',
  real_name_status TEXT NOT NULL DEFAULT '',
  cost_price INTEGER,
  selling_price INTEGER,
  negotiable INTEGER NOT NULL DEFAULT 1 CHECK (negotiable IN (0, 1)),
  bound_phone TEXT NOT NULL DEFAULT '',
  seller_phone TEXT NOT NULL DEFAULT '',
  recovery_employee_id TEXT NOT NULL DEFAULT '',
  recovery_channel_id TEXT NOT NULL DEFAULT '',
  recovery_paid_at TEXT,
  distribution_tag_id TEXT NOT NULL DEFAULT '',
  tag_ids TEXT NOT NULL DEFAULT '[]',
  rebind_at TEXT,
  product_title TEXT NOT NULL DEFAULT '',
  product_description TEXT NOT NULL DEFAULT '',
  notes TEXT NOT NULL DEFAULT '',
  game_attributes TEXT NOT NULL DEFAULT '{}',
  sale_status TEXT NOT NULL DEFAULT 'unlisted',
  health TEXT NOT NULL DEFAULT 'normal',
  shelf_state TEXT NOT NULL DEFAULT 'unlisted',
  problem_reason TEXT NOT NULL DEFAULT '',
  void_reason TEXT NOT NULL DEFAULT '',
  void_source TEXT NOT NULL DEFAULT '',
  merged_into TEXT NOT NULL DEFAULT '',
  recovery_status TEXT NOT NULL DEFAULT '',
  recovery_settle_status TEXT NOT NULL DEFAULT '',
  data_source TEXT NOT NULL DEFAULT 'manual',
  sync_source TEXT NOT NULL DEFAULT '',
  created_by TEXT NOT NULL,
  acquired_at TEXT,
  stocked_at TEXT,
  listed_at TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  -- The day of intake for the stock age: intake, else stocked, else created.
  intake_day INTEGER GENERATED ALWAYS AS (CAST(julianday(COALESCE(acquired_at, stocked_at,
  created_at)) AS INTEGER)) STORED,
  UNIQUE (tenant_id, number));
-- Every list filter and sort starts with the tenant; the common ones have their own index.
CREATE INDEX game_accounts_by_created ON game_accounts (tenant_id, created_at, id);
-- Serves the figures of a list (counts per status, sums over the stock, stock age) and the
-- status filter; a second index led by (tenant_id, shelf_state) would draw the planner away.
CREATE INDEX game_accounts_figures ON game_accounts (tenant_id, shelf_state, sale_status,
  health, cost_price, selling_price, intake_day);
CREATE INDEX game_accounts_by_updated ON game_accounts (tenant_id, updated_at, id);
CREATE INDEX game_accounts_by_acquired ON game_accounts (tenant_id, acquired_at, id);
CREATE INDEX game_accounts_by_game ON game_accounts (tenant_id, game_id, created_at, id);
CREATE INDEX game_accounts_by_server ON game_accounts (tenant_id, server_id);
CREATE INDEX game_accounts_by_login ON game_accounts (tenant_id, game_id, login_account);
CREATE INDEX game_accounts_by_creator ON game_accounts (tenant_id, created_by, created_at);
CREATE INDEX game_accounts_by_distribution_tag ON game_accounts (tenant_id,
  distribution_tag_id);
CREATE INDEX game_accounts_by_selling_price ON game_accounts (tenant_id, selling_price);
CREATE INDEX game_accounts_by_cost_price ON game_accounts (tenant_id, cost_price);
-- One row per stored attribute value, so that a filter on an attribute uses an index:
-- value = the JSON text of the value, or one row per option id of an option list;
-- number = the numeric value of number attributes.
CREATE TABLE game_account_attributes (
  account_id TEXT NOT NULL REFERENCES game_accounts (id) ON DELETE CASCADE,
  definition_id TEXT NOT NULL,
  value TEXT NOT NULL,
  number REAL,
  PRIMARY KEY (account_id, definition_id, value));
CREATE INDEX game_account_attributes_by_value ON game_account_attributes (definition_id,
  value);
CREATE INDEX game_account_attributes_by_number ON game_account_attributes (definition_id,
  number);
CREATE TABLE game_account_tags (
  account_id TEXT NOT NULL REFERENCES game_accounts (id) ON DELETE CASCADE,
  tag_id TEXT NOT NULL,
  PRIMARY KEY (account_id, tag_id));
CREATE INDEX game_account_tags_by_tag ON game_account_tags (tag_id);
-- Answers of succeeded requests by idempotency key, per tenant, user, method and path;
-- body_hash is the SHA-256 of the opened body (the body itself holds a password).
CREATE TABLE idempotency_keys (
  tenant_id TEXT NOT NULL,
  user_id TEXT NOT NULL,
  method TEXT NOT NULL,
  path TEXT NOT NULL,
  key TEXT NOT NULL,
  body_hash TEXT NOT NULL,
  status INTEGER NOT NULL,
  answer TEXT NOT NULL,
  created_at TEXT NOT NULL,
  PRIMARY KEY (tenant_id, user_id, method, path, key));
CREATE INDEX idempotency_keys_by_time ON idempotency_keys (created_at);
CREATE TABLE credential_reveals (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  account_id TEXT NOT NULL,
  user_id TEXT NOT NULL,
  revealed_at TEXT NOT NULL);
CREATE INDEX credential_reveals_by_account ON credential_reveals (tenant_id, account_id,
  revealed_at);
-- Attribute designs of the shared game catalogue. rules: JSON {min, max, minLength,
-- maxLength, integer}.
CREATE TABLE attribute_groups (
  id TEXT PRIMARY KEY,
  game_id TEXT NOT NULL REFERENCES games (id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  sort_order INTEGER NOT NULL DEFAULT 0,
  enabled INTEGER NOT NULL DEFAULT 1 CHECK (enabled IN (0, 1)));
CREATE INDEX attribute_groups_by_game ON attribute_groups (game_id, sort_order);
CREATE TABLE attribute_definitions (
  id TEXT PRIMARY KEY,
  game_id TEXT NOT NULL REFERENCES games (id) ON DELETE CASCADE,
  group_id TEXT NOT NULL DEFAULT '',
  code TEXT NOT NULL,
  label TEXT NOT NULL,
  control_type TEXT NOT NULL,
  value_type TEXT NOT NULL,
  rules TEXT NOT NULL DEFAULT '{}',
  unit TEXT NOT NULL DEFAULT '',
  help_text TEXT NOT NULL DEFAULT '',
  sort_order INTEGER NOT NULL DEFAULT 0,
  enabled INTEGER NOT NULL DEFAULT 1 CHECK (enabled IN (0, 1)),
  required_on_intake INTEGER NOT NULL DEFAULT 0,
  required_on_listing INTEGER NOT NULL DEFAULT 0,
  is_public INTEGER NOT NULL DEFAULT 0,
  filterable INTEGER NOT NULL DEFAULT 0);
CREATE UNIQUE INDEX attribute_definitions_code ON attribute_definitions (game_id,
  code COLLATE NOCASE);
CREATE TABLE attribute_options (
  id TEXT PRIMARY KEY,
  game_id TEXT NOT NULL REFERENCES games (id) ON DELETE CASCADE,
  attribute_id TEXT NOT NULL REFERENCES attribute_definitions (id) ON DELETE CASCADE,
  code TEXT NOT NULL,
  label TEXT NOT NULL,
  category TEXT NOT NULL DEFAULT '',
  enabled INTEGER NOT NULL DEFAULT 1 CHECK (enabled IN (0, 1)),
  sort_order INTEGER NOT NULL DEFAULT 0);
CREATE UNIQUE INDEX attribute_options_code ON attribute_options (attribute_id,
  code COLLATE NOCASE);
CREATE INDEX attribute_options_by_game ON attribute_options (game_id, sort_order);
