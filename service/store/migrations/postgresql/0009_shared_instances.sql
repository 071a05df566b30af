-- sign-in failures and job leases kept in the store, shared by every instance

-- As for SQLite (see the main text of this migration).
CREATE TABLE sign_in_failures (
  key TEXT PRIMARY KEY,
  failures INTEGER NOT NULL,
  last_failure_at TEXT NOT NULL,
  locked_until TEXT NOT NULL,
  forget_at TEXT NOT NULL);
CREATE INDEX sign_in_failures_by_forget ON sign_in_failures (forget_at);
CREATE TABLE job_leases (
  name TEXT PRIMARY KEY,
  holder TEXT NOT NULL,
  acquired_at TEXT NOT NULL,
  expires_at TEXT NOT NULL);

-- The inventory sorted by intake time lists accounts without one first going up and last going
-- down (SQLite's order): an index in that order serves both directions.
DROP INDEX game_accounts_by_acquired;
CREATE INDEX game_accounts_by_acquired ON game_accounts (tenant_id, acquired_at NULLS FIRST, id);
