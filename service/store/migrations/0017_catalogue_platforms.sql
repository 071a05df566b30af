-- the operator's catalogue work on the trading platforms: sync accounts, the platforms' game
-- catalogues, their publishing-page snapshots and the changes found between two snapshots

-- The operator's own account on a platform (one per platform), used to read its catalogue and
-- publishing pages. Login account, password and session are sealed like a store's.
CREATE TABLE sync_accounts (
  id TEXT PRIMARY KEY,
  channel_code TEXT NOT NULL UNIQUE,
  account_type TEXT NOT NULL,
  enabled INTEGER NOT NULL CHECK (enabled IN (0, 1)),
  notes TEXT NOT NULL,
  external_user_id TEXT NOT NULL,
  connection_status TEXT NOT NULL,
  login_error TEXT NOT NULL,
  login_account_sealed TEXT NOT NULL,
  login_account_masked TEXT NOT NULL,
  password_sealed TEXT NOT NULL,
  session_sealed TEXT NOT NULL,
  checked_at TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL);

-- One game of the 螃蟹 catalogue. `batch_import` is NULL when the platform did not say;
-- `status` is disabled, enabled or adapted; `game_id` the catalogue game it is linked to.
CREATE TABLE platform_games (
  id TEXT PRIMARY KEY,
  platform_game_id TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  icon_url TEXT NOT NULL,
  opened INTEGER NOT NULL CHECK (opened IN (0, 1)),
  batch_import INTEGER,
  template_url TEXT NOT NULL,
  template_updated_at TEXT NOT NULL,
  panzhi_game_id TEXT NOT NULL,
  status TEXT NOT NULL,
  game_id TEXT NOT NULL,
  error TEXT NOT NULL,
  sort_order INTEGER NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL);
CREATE INDEX platform_games_by_status ON platform_games (status, sort_order);
CREATE INDEX platform_games_by_game ON platform_games (game_id);

-- The 盼之 catalogue as last read (for linking 螃蟹 games to 盼之 games).
CREATE TABLE panzhi_games (
  game_id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  synced_at TEXT NOT NULL);

-- The state of the two catalogue syncs (`kind` platform-games or game-configs): `state` idle,
-- queued (waits for the operator's login machine) or running; `figures` JSON.
CREATE TABLE catalogue_syncs (
  kind TEXT PRIMARY KEY,
  state TEXT NOT NULL,
  requested_at TEXT,
  started_at TEXT,
  checked_at TEXT,
  error TEXT NOT NULL,
  warning TEXT NOT NULL,
  figures TEXT NOT NULL);

-- The last publishing-page snapshot of a game on a platform (`snapshot` JSON), and the last
-- failure to take one.
CREATE TABLE game_config_states (
  game_id TEXT NOT NULL,
  platform TEXT NOT NULL,
  platform_game_id TEXT NOT NULL,
  captured_at TEXT,
  error TEXT NOT NULL,
  snapshot TEXT,
  PRIMARY KEY (game_id, platform));

-- A difference between two snapshots: `status` pending, applied, auto or ignored; `seq` keeps
-- them in the order they were found.
CREATE TABLE game_config_changes (
  id TEXT PRIMARY KEY,
  game_id TEXT NOT NULL,
  platform TEXT NOT NULL,
  seq INTEGER NOT NULL,
  kind TEXT NOT NULL,
  status TEXT NOT NULL,
  field_key TEXT NOT NULL,
  field_label TEXT NOT NULL,
  before_text TEXT NOT NULL,
  after_text TEXT NOT NULL,
  detail TEXT NOT NULL,
  result TEXT NOT NULL,
  detected_at TEXT NOT NULL,
  resolved_at TEXT);
CREATE INDEX game_config_changes_by_game ON game_config_changes (game_id, platform, seq);
