-- account pictures kept in the store by their content, and the phone uploads that bring them in

-- One row per distinct picture, keyed by the SHA-256 of its bytes (lower-case hex), the bytes
-- held as standard base64 text. Every instance of a deployment reads the same rows, so no
-- picture lives in one machine's directory. A row that nothing refers to any more is deleted.
CREATE TABLE picture_contents (
  sha256 TEXT PRIMARY KEY,
  mime_type TEXT NOT NULL,
  byte_count INTEGER NOT NULL,
  data TEXT NOT NULL,
  created_at TEXT NOT NULL);

-- The pictures of an account in their order (position counts from 0 without gaps).
CREATE TABLE account_screenshots (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL REFERENCES tenants (id) ON DELETE CASCADE,
  account_id TEXT NOT NULL REFERENCES game_accounts (id) ON DELETE CASCADE,
  purpose TEXT NOT NULL,
  position INTEGER NOT NULL,
  sha256 TEXT NOT NULL REFERENCES picture_contents (sha256),
  created_at TEXT NOT NULL);
CREATE INDEX account_screenshots_by_account ON account_screenshots (account_id, position);
CREATE INDEX account_screenshots_by_content ON account_screenshots (sha256);

-- A one-time link through which a phone sends pictures to the user who opened it. Only the
-- SHA-256 of the link's token is kept; the upload ends at expires_at or when its user ends it.
CREATE TABLE phone_uploads (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL REFERENCES tenants (id) ON DELETE CASCADE,
  user_id TEXT NOT NULL,
  token_hash TEXT NOT NULL UNIQUE,
  label TEXT NOT NULL,
  purpose TEXT NOT NULL,
  received INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  expires_at TEXT NOT NULL);
CREATE INDEX phone_uploads_by_expiry ON phone_uploads (expires_at);

-- Pictures a phone sent that the desktop has not yet taken (a taken one is deleted).
CREATE TABLE phone_upload_items (
  id TEXT PRIMARY KEY,
  upload_id TEXT NOT NULL REFERENCES phone_uploads (id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  purpose TEXT NOT NULL,
  sha256 TEXT NOT NULL REFERENCES picture_contents (sha256));
CREATE INDEX phone_upload_items_by_upload ON phone_upload_items (upload_id, position);
CREATE INDEX phone_upload_items_by_content ON phone_upload_items (sha256);

-- Public uploads counted per key ("t:" upload id, "a:" address) in windows of one minute,
-- shared by every instance.
CREATE TABLE phone_upload_hits (
  key TEXT PRIMARY KEY,
  window_start TEXT NOT NULL,
  hits INTEGER NOT NULL);
CREATE INDEX phone_upload_hits_by_window ON phone_upload_hits (window_start);
