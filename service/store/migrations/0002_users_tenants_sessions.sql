-- users, tenants, memberships, roles, sessions, sign-in records, sealed body ids

-- User names compare byte for byte: "Admin" and "admin" are two accounts.
CREATE TABLE users (
  id TEXT PRIMARY KEY,
  username TEXT NOT NULL COLLATE BINARY UNIQUE,
  password_hash TEXT NOT NULL,
  display_name TEXT NOT NULL DEFAULT '',
  avatar TEXT NOT NULL DEFAULT '',
  email TEXT NOT NULL DEFAULT '',
  phone TEXT NOT NULL DEFAULT '',
  enabled INTEGER NOT NULL DEFAULT 1 CHECK (enabled IN (0, 1)),
  must_change_credentials INTEGER NOT NULL DEFAULT 0
  CHECK (must_change_credentials IN (0, 1)),
  is_super_admin INTEGER NOT NULL DEFAULT 0 CHECK (is_super_admin IN (0, 1)),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL);
-- permissions: a JSON list of tenant keys; NULL means not restricted.
CREATE TABLE tenants (
  id TEXT PRIMARY KEY,
  code TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  enabled INTEGER NOT NULL DEFAULT 1 CHECK (enabled IN (0, 1)),
  mode TEXT NOT NULL DEFAULT 'normal' CHECK (mode IN ('normal', 'maintenance')),
  permissions TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT,
  deleted_by TEXT);
CREATE TABLE tenant_companies (
  tenant_id TEXT PRIMARY KEY REFERENCES tenants (id) ON DELETE CASCADE,
  name TEXT NOT NULL DEFAULT '',
  short_name TEXT NOT NULL DEFAULT '',
  logo TEXT NOT NULL DEFAULT '',
  contact TEXT NOT NULL DEFAULT '',
  phone TEXT NOT NULL DEFAULT '',
  address TEXT NOT NULL DEFAULT '',
  intro TEXT NOT NULL DEFAULT '',
  updated_at TEXT NOT NULL);
-- Platform roles have no tenant; permissions is a JSON list of keys.
CREATE TABLE roles (
  id TEXT PRIMARY KEY,
  tenant_id TEXT REFERENCES tenants (id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  description TEXT NOT NULL DEFAULT '',
  enabled INTEGER NOT NULL DEFAULT 1 CHECK (enabled IN (0, 1)),
  position INTEGER NOT NULL DEFAULT 0,
  permissions TEXT NOT NULL DEFAULT '[]',
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL);
CREATE INDEX roles_by_tenant ON roles (tenant_id, position);
CREATE TABLE platform_members (
  user_id TEXT PRIMARY KEY REFERENCES users (id) ON DELETE CASCADE,
  role_id TEXT REFERENCES roles (id) ON DELETE SET NULL,
  enabled INTEGER NOT NULL DEFAULT 1 CHECK (enabled IN (0, 1)),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL);
CREATE TABLE tenant_members (
  tenant_id TEXT NOT NULL REFERENCES tenants (id) ON DELETE CASCADE,
  user_id TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  is_admin INTEGER NOT NULL DEFAULT 0 CHECK (is_admin IN (0, 1)),
  enabled INTEGER NOT NULL DEFAULT 1 CHECK (enabled IN (0, 1)),
  department_id TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  PRIMARY KEY (tenant_id, user_id));
CREATE INDEX tenant_members_by_user ON tenant_members (user_id);
-- role_id: a built-in role id (recovery, sales, …) or the id of one of the tenant's roles.
CREATE TABLE tenant_member_roles (
  tenant_id TEXT NOT NULL,
  user_id TEXT NOT NULL,
  role_id TEXT NOT NULL,
  PRIMARY KEY (tenant_id, user_id, role_id),
  FOREIGN KEY (tenant_id, user_id) REFERENCES tenant_members (tenant_id, user_id)
  ON DELETE CASCADE);
CREATE INDEX tenant_member_roles_by_role ON tenant_member_roles (role_id);
-- token_hash: SHA-256 (hex) of the cookie's token; the token itself is never stored.
CREATE TABLE sessions (
  token_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  workspace TEXT NOT NULL CHECK (workspace IN ('platform', 'tenant')),
  tenant_id TEXT REFERENCES tenants (id) ON DELETE SET NULL,
  client TEXT NOT NULL CHECK (client IN ('desktop', 'web')),
  remember_account INTEGER NOT NULL DEFAULT 0 CHECK (remember_account IN (0, 1)),
  address TEXT NOT NULL DEFAULT '',
  user_agent TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL,
  last_seen_at TEXT NOT NULL,
  expires_at TEXT NOT NULL);
CREATE INDEX sessions_by_user ON sessions (user_id);
CREATE INDEX sessions_by_expiry ON sessions (expires_at);
CREATE TABLE login_records (
  id TEXT PRIMARY KEY,
  user_id TEXT REFERENCES users (id) ON DELETE CASCADE,
  succeeded INTEGER NOT NULL CHECK (succeeded IN (0, 1)),
  reason TEXT NOT NULL DEFAULT '',
  client TEXT NOT NULL DEFAULT '',
  address TEXT NOT NULL DEFAULT '',
  user_agent TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL);
CREATE INDEX login_records_by_user ON login_records (user_id, created_at);
CREATE INDEX login_records_by_time ON login_records (created_at);
CREATE TABLE sealed_body_ids (
  jti TEXT PRIMARY KEY,
  expires_at TEXT NOT NULL);
CREATE INDEX sealed_body_ids_by_expiry ON sealed_body_ids (expires_at);
-- Service-wide values as JSON texts, by name (catalogue lock, defaults for new tenants, …).
CREATE TABLE platform_settings (
  name TEXT PRIMARY KEY,
  value TEXT NOT NULL,
  updated_at TEXT NOT NULL);
CREATE TABLE sequences (
  name TEXT PRIMARY KEY,
  value INTEGER NOT NULL);
INSERT INTO sequences (name, value) VALUES ('tenant_code', 0);
