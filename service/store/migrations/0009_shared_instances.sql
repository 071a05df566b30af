-- sign-in failures and job leases kept in the store, shared by every instance

-- Failed sign-ins per user name ("n:…") and per address ("a:…"): every instance of a
-- deployment counts into the same rows, so a guesser gains nothing by spreading guesses over
-- them or waiting for a restart. A row is dropped once its quiet spell is over (forget_at).
CREATE TABLE sign_in_failures (
  key TEXT PRIMARY KEY,
  failures INTEGER NOT NULL,
  last_failure_at TEXT NOT NULL,
  locked_until TEXT NOT NULL,
  forget_at TEXT NOT NULL);
CREATE INDEX sign_in_failures_by_forget ON sign_in_failures (forget_at);

-- Background jobs: a job runs on one instance at a time, the one holding its lease. The holder
-- renews the lease while it works; a lease not renewed (its instance died) expires and another
-- instance takes the job over.
CREATE TABLE job_leases (
  name TEXT PRIMARY KEY,
  holder TEXT NOT NULL,
  acquired_at TEXT NOT NULL,
  expires_at TEXT NOT NULL);
