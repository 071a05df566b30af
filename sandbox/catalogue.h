#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sandbox::catalogue {

// Each platform keeps its own games. A game record (neutral form):
//   {gameCode, name, icon, opened, batchImport (absent when unknown), template ({url, updatedAt}
//    or null), attributes:[{key, name, type: select|multi|number|text, options?}]}
// `icon` and the template's `url` are either absolute addresses or paths under the sandbox
// (answered with the request's host). 螃蟹 keys its games by a lower-case code, 盼之 by a
// numeric id text.
//
// A game's publishing-page config (neutral form):
//   {fields:[{key, label, required, control: image|input|multi|single|text, options:[text],
//             modes:[text]}],
//    servers:[{id, label, path:[region name, server name]}],
//    shots:[text]}

// The games a platform starts with, in display order.
std::vector<nlohmann::json> builtIn(const std::string& platform);

// The config a game starts with, derived from its attributes. `ordinal` (1-based position in
// the catalogue) keeps the servers' platform ids apart between games.
nlohmann::json defaultConfig(const std::string& platform, const nlohmann::json& game, int ordinal);

// A game written through the control API, merged onto the current record (null when new).
// Throws ControlError (400) on bad input.
nlohmann::json checkedGame(const std::string& platform, const std::string& gameId,
                           const nlohmann::json& body, const nlohmann::json& current);

// A config written through the control API. Throws ControlError (400) on bad input.
nlohmann::json checkedConfig(const nlohmann::json& body);

// The regions of a config in order of their first server.
std::vector<std::string> regions(const nlohmann::json& config);

// The path of a game's icon under the sandbox, and the small PNG every icon address answers.
std::string iconPath(const std::string& platform, const std::string& gameId);
const std::string& iconPng();

}  // namespace sandbox::catalogue
