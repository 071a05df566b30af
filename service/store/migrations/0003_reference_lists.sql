-- catalogue games and servers with their platform values, departments, dictionary items

-- The game catalogue is shared by every tenant. JSON texts: field_settings (fixed-field
-- key -> {required, visible}), account_types (list of {code, name, enabled, sortOrder,
-- platforms}), platforms (platform code -> boolean).
CREATE TABLE games (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  code TEXT NOT NULL UNIQUE,
  vendor TEXT NOT NULL DEFAULT '',
  icon_url TEXT NOT NULL DEFAULT '',
  cover_url TEXT NOT NULL DEFAULT '',
  display_name TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL DEFAULT '',
  enabled INTEGER NOT NULL DEFAULT 1 CHECK (enabled IN (0, 1)),
  field_settings TEXT NOT NULL DEFAULT '{}',
  account_types TEXT NOT NULL DEFAULT '[]',
  sort_order INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL);
-- parent_id: NULL for a region, the region's id for a server (two levels).
CREATE TABLE game_servers (
  id TEXT PRIMARY KEY,
  game_id TEXT NOT NULL REFERENCES games (id) ON DELETE CASCADE,
  parent_id TEXT REFERENCES game_servers (id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  code TEXT NOT NULL,
  enabled INTEGER NOT NULL DEFAULT 1 CHECK (enabled IN (0, 1)),
  selectable INTEGER NOT NULL DEFAULT 1 CHECK (selectable IN (0, 1)),
  sort_order INTEGER NOT NULL DEFAULT 0,
  platforms TEXT NOT NULL DEFAULT '{}',
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  UNIQUE (game_id, code));
CREATE INDEX game_servers_by_game ON game_servers (game_id, parent_id);
-- The values an outside platform uses for an account type (target 'account_type', key =
-- the type's code) or a server (target 'server', key = the server's id).
CREATE TABLE game_platform_values (
  game_id TEXT NOT NULL REFERENCES games (id) ON DELETE CASCADE,
  platform TEXT NOT NULL,
  platform_name TEXT NOT NULL DEFAULT '',
  method TEXT NOT NULL DEFAULT '' CHECK (method IN ('', 'import', 'single')),
  target TEXT NOT NULL CHECK (target IN ('account_type', 'server')),
  target_key TEXT NOT NULL,
  value_key TEXT NOT NULL,
  label TEXT NOT NULL DEFAULT '',
  value TEXT NOT NULL,
  position INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (game_id, platform, target, target_key, value_key));
CREATE TABLE departments (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL REFERENCES tenants (id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  parent_id TEXT,
  enabled INTEGER NOT NULL DEFAULT 1 CHECK (enabled IN (0, 1)),
  sort_order INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL);
CREATE INDEX departments_by_tenant ON departments (tenant_id, parent_id);
-- id: chosen by the tenant at creation and fixed; deleted items stay for their history.
CREATE TABLE dictionary_items (
  tenant_id TEXT NOT NULL REFERENCES tenants (id) ON DELETE CASCADE,
  id TEXT NOT NULL,
  type TEXT NOT NULL,
  label TEXT NOT NULL,
  enabled INTEGER NOT NULL DEFAULT 1 CHECK (enabled IN (0, 1)),
  sort_order INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT,
  PRIMARY KEY (tenant_id, id));
CREATE INDEX dictionary_items_by_type ON dictionary_items (tenant_id, type);
