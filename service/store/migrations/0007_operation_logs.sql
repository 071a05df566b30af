-- operation log: who did what, where and when

-- One line per operation worth keeping for the operator's review, written once the operation
-- succeeded. Tenant and operator are kept as plain ids: the lines outlive a purged tenant.
CREATE TABLE operation_logs (
  id TEXT PRIMARY KEY,
  created_at TEXT NOT NULL,
  source TEXT NOT NULL CHECK (source IN ('platform', 'tenant')),
  operator_id TEXT NOT NULL,
  tenant_id TEXT,
  action TEXT NOT NULL,
  result TEXT NOT NULL DEFAULT 'success' CHECK (result IN ('success', 'failure')));
CREATE INDEX operation_logs_by_time ON operation_logs (created_at);
CREATE INDEX operation_logs_by_tenant ON operation_logs (tenant_id, created_at);
