// The service's schema migrations. Append new ones at the end; never edit a released one.
// Conventions: ids are TEXT (UUID v7), money is INTEGER cents, timestamps are TEXT in UTC
// ISO-8601, booleans are INTEGER 0/1 — forms that SQLite and PostgreSQL both accept.
#include "store/migrations.h"

namespace lx::store {

namespace {

constexpr Migration kMigrations[] = {
    {1, "platform profile",
     "CREATE TABLE platform_profile ("
     " id INTEGER PRIMARY KEY CHECK (id = 1),"
     " name TEXT NOT NULL,"
     " phone TEXT NOT NULL DEFAULT '',"
     " wechat TEXT NOT NULL DEFAULT '',"
     " email TEXT NOT NULL DEFAULT '',"
     " hours TEXT NOT NULL DEFAULT '',"
     " icp TEXT NOT NULL DEFAULT '',"
     " registration_open INTEGER NOT NULL DEFAULT 0 CHECK (registration_open IN (0, 1)));"
     "INSERT INTO platform_profile (id, name) VALUES (1, '砺星号商工作台');"},
};

}  // namespace

std::span<const Migration> serviceMigrations() { return kMigrations; }

}  // namespace lx::store
