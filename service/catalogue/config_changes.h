// Publishing-page snapshots of the enabled games and what changed between two of them: fields
// (added, removed, renamed, another control), their options (added, removed, renamed), servers
// (added, removed, another platform id) and screenshot methods. New options and new server ids
// are taken into the game at once; everything else waits for the operator, who applies or
// ignores it. Applying only adds and follows what an administrator has not changed since: it
// never deletes attributes, options or servers.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "platform_gateway/platform_gateway.h"
#include "store/catalogue_platform_store.h"
#include "store/database.h"

namespace lx::catalogue {

// {fields: [{key, label, required, control, options: [{text}], modes}], servers: [{id, label,
// path}], shots: [{text}], combos, truncated, errors}
nlohmann::json snapshotJson(const platform_gateway::PublishConfig& config);

// The changes from `before` to `after` (both snapshots), without ids, sequence or times.
std::vector<store::GameConfigChange> compareSnapshots(const nlohmann::json& before,
                                                      const nlohmann::json& after);

// Whether a change is taken into the game without waiting for the operator: a new option of an
// attribute the game has, another platform id of a server the game has.
bool appliedAtOnce(store::Connection& connection, const std::string& gameId,
                   const store::GameConfigChange& change);

// Takes one change into the catalogue game `gameId` (its attributes, options, servers and their
// platform values); answers the result text.
std::string applyChange(store::Connection& connection, const std::string& gameId,
                        const std::string& platform, const store::GameConfigChange& change,
                        const std::string& now);

}  // namespace lx::catalogue
