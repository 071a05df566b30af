-- the customer-service callback's outbox: pushes waiting to be delivered, tried again until they are or their day is over

-- A push is written in the transaction of the change it reports and sent later by a background
-- job, so the workbench never waits for the receiver; failed sends come back after a growing
-- wait until a day after the push was made.
CREATE TABLE callback_outbox (
  id TEXT PRIMARY KEY,
  tenant_id TEXT,
  event TEXT NOT NULL,
  body TEXT NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0,
  next_attempt_at TEXT NOT NULL,
  created_at TEXT NOT NULL,
  delivered_at TEXT,
  given_up_at TEXT,
  last_error TEXT NOT NULL DEFAULT '');
CREATE INDEX callback_outbox_due ON callback_outbox (next_attempt_at)
  WHERE delivered_at IS NULL AND given_up_at IS NULL;
