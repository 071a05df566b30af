-- The saved inventory views of a user: the whole list (all tabs, in order) as one JSON
-- document, and a version that grows with every write, so that a window holding an older
-- list cannot overwrite changes made elsewhere.
CREATE TABLE user_account_views (
  tenant_id TEXT NOT NULL REFERENCES tenants (id) ON DELETE CASCADE,
  user_id TEXT NOT NULL,
  views TEXT NOT NULL,
  version INTEGER NOT NULL,
  updated_at TEXT NOT NULL,
  PRIMARY KEY (tenant_id, user_id));
