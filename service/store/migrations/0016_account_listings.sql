-- store listings: an account pushed to one of the tenant's stores, and what its platform says of it

-- A listing. `channel_id` is the store; `sync_status` the platform's word for the product
-- ("待推送" until it is pushed). Amounts are cents. `last_failure`, `auth` and `publish_watch`
-- are JSON (the failure with its secrets already masked). `scheduled_at` is the time of a
-- scheduled push; `relist_mode` how a push reuses an earlier product ("original" or "new");
-- `watch_next_at` when the product still in the platform's hands is looked at next.
CREATE TABLE account_listings (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  account_id TEXT NOT NULL,
  channel_id TEXT NOT NULL,
  channel_code TEXT NOT NULL,
  external_id TEXT NOT NULL DEFAULT '',
  external_code TEXT NOT NULL DEFAULT '',
  external_url TEXT NOT NULL DEFAULT '',
  sync_status TEXT NOT NULL,
  review_result TEXT NOT NULL DEFAULT '',
  reject_reason TEXT NOT NULL DEFAULT '',
  listing_price INTEGER NOT NULL,
  platform_price INTEGER,
  platform_views INTEGER,
  platform_favorites INTEGER,
  submitted_at TEXT,
  listed_at TEXT,
  renovated_at TEXT,
  last_sync_at TEXT,
  withdrawn_at TEXT,
  withdraw_reason TEXT NOT NULL DEFAULT '',
  relist_error TEXT NOT NULL DEFAULT '',
  push_error TEXT NOT NULL DEFAULT '',
  sync_error TEXT NOT NULL DEFAULT '',
  delist_error TEXT NOT NULL DEFAULT '',
  delist_failed_at TEXT,
  platform_message TEXT NOT NULL DEFAULT '',
  last_failure TEXT,
  auth TEXT,
  platform_can_auth INTEGER CHECK (platform_can_auth IN (0, 1)),
  publish_step TEXT NOT NULL DEFAULT '',
  publish_watch TEXT,
  watch_next_at TEXT,
  scheduled_at TEXT,
  relist_mode TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL);
CREATE INDEX account_listings_by_account ON account_listings (tenant_id, account_id, created_at);
CREATE INDEX account_listings_by_store ON account_listings (tenant_id, channel_id);
CREATE INDEX account_listings_watched ON account_listings (watch_next_at);

-- The task items of a listing (a listing taken back stops its queued items).
CREATE INDEX platform_task_items_by_listing ON platform_task_items (listing_id);
