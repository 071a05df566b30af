-- platform profile

CREATE TABLE platform_profile (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  name TEXT NOT NULL,
  phone TEXT NOT NULL DEFAULT '',
  wechat TEXT NOT NULL DEFAULT '',
  email TEXT NOT NULL DEFAULT '',
  hours TEXT NOT NULL DEFAULT '',
  icp TEXT NOT NULL DEFAULT '',
  registration_open INTEGER NOT NULL DEFAULT 0 CHECK (registration_open IN (0, 1)));
INSERT INTO platform_profile (id, name) VALUES (1, '砺星号商工作台');
