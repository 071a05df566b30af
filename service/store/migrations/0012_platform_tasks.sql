-- platform tasks: the work done on outside trading platforms, per store and account, and each tenant's change sequence

-- One request of work on the platforms (a listing, a take-down, a store's goods read…). Its
-- status follows from its items; `version` grows with every change of the task or an item, and
-- `changed_cursor` / `created_cursor` place the change and the creation in the tenant's sequence.
CREATE TABLE platform_tasks (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL REFERENCES tenants (id) ON DELETE CASCADE,
  code TEXT NOT NULL,
  type TEXT NOT NULL,
  status TEXT NOT NULL,
  version INTEGER NOT NULL DEFAULT 1,
  created_cursor INTEGER NOT NULL,
  changed_cursor INTEGER NOT NULL,
  scheduled_at TEXT,
  reissued_by TEXT,
  reissued_at TEXT,
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL,
  finished_at TEXT,
  error TEXT NOT NULL DEFAULT '',
  summary TEXT,
  progress TEXT,
  unmatched TEXT);
CREATE INDEX platform_tasks_by_tenant ON platform_tasks (tenant_id, created_at, id);
CREATE INDEX platform_tasks_by_status ON platform_tasks (tenant_id, status);

-- The part of a task that runs in one store.
CREATE TABLE platform_task_stores (
  id TEXT PRIMARY KEY,
  task_id TEXT NOT NULL REFERENCES platform_tasks (id) ON DELETE CASCADE,
  channel_id TEXT NOT NULL,
  channel_code TEXT NOT NULL,
  channel_name TEXT NOT NULL,
  status TEXT NOT NULL,
  waiting_login INTEGER NOT NULL DEFAULT 0 CHECK (waiting_login IN (0, 1)),
  position INTEGER NOT NULL DEFAULT 0);
CREATE INDEX platform_task_stores_by_task ON platform_task_stores (task_id);

-- One account in one store. `due_at` is the earliest next run (a schedule, a store's delay, a
-- retry's wait, the next query of the platform); `work` what the runner of the type needs.
CREATE TABLE platform_task_items (
  id TEXT PRIMARY KEY,
  task_id TEXT NOT NULL REFERENCES platform_tasks (id) ON DELETE CASCADE,
  store_task_id TEXT NOT NULL REFERENCES platform_task_stores (id) ON DELETE CASCADE,
  tenant_id TEXT NOT NULL,
  account_id TEXT NOT NULL,
  listing_id TEXT,
  status TEXT NOT NULL,
  message TEXT NOT NULL DEFAULT '',
  reason TEXT,
  relist INTEGER CHECK (relist IN (0, 1)),
  external_id TEXT,
  external_code TEXT,
  failures TEXT NOT NULL DEFAULT '[]',
  attempts INTEGER NOT NULL DEFAULT 0,
  due_at TEXT,
  pending_auth INTEGER NOT NULL DEFAULT 0 CHECK (pending_auth IN (0, 1)),
  work TEXT NOT NULL DEFAULT '{}',
  reissued_by TEXT,
  position INTEGER NOT NULL DEFAULT 0,
  updated_at TEXT NOT NULL);
CREATE INDEX platform_task_items_by_task ON platform_task_items (task_id, position);
CREATE INDEX platform_task_items_due ON platform_task_items (status, due_at);
CREATE INDEX platform_task_items_by_account ON platform_task_items (tenant_id, account_id);

-- Each tenant's change sequence (the change feed's cursor) and its task numbers.
CREATE TABLE platform_task_sequences (
  tenant_id TEXT PRIMARY KEY REFERENCES tenants (id) ON DELETE CASCADE,
  change_cursor INTEGER NOT NULL DEFAULT 0,
  last_number INTEGER NOT NULL DEFAULT 0);

-- When the runner last started an operation in a store (the store's operation interval).
CREATE TABLE platform_store_operations (
  tenant_id TEXT NOT NULL,
  channel_id TEXT NOT NULL,
  last_started_at TEXT NOT NULL,
  PRIMARY KEY (tenant_id, channel_id));
