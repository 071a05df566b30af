-- login machines: the devices that hold store sign-ins and send platform requests for a tenant or the operator, and the commands waiting for them

-- A device signed up by a user of a workspace (a tenant's id, or "platform" for the operator's
-- own). It calls with its token, kept only as a SHA-256. It is online while it keeps polling;
-- `checked_in_at` is when it came online last.
CREATE TABLE agent_devices (
  id TEXT PRIMARY KEY,
  workspace TEXT NOT NULL,
  user_id TEXT NOT NULL,
  user_name TEXT NOT NULL,
  device_name TEXT NOT NULL,
  version TEXT NOT NULL,
  token_hash TEXT NOT NULL UNIQUE,
  created_at TEXT NOT NULL,
  checked_in_at TEXT,
  last_seen_at TEXT,
  revoked_at TEXT);
CREATE INDEX agent_devices_by_workspace ON agent_devices (workspace, last_seen_at);

-- Work for the online device of a workspace: relayed platform requests, "show the window"…
-- A device leases a command when it takes it; only that device may give its result, and a
-- lease that runs out without a result ends the command as failed.
CREATE TABLE agent_commands (
  id TEXT PRIMARY KEY,
  workspace TEXT NOT NULL,
  kind TEXT NOT NULL,
  body TEXT NOT NULL,
  status TEXT NOT NULL,
  device_id TEXT,
  lease_until TEXT,
  result TEXT,
  created_at TEXT NOT NULL,
  finished_at TEXT);
CREATE INDEX agent_commands_queue ON agent_commands (workspace, status, created_at);
