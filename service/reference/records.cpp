/*
 * Turns the reference records into the JSON objects sent to callers, with one overload per record
 * type. Every overload copies fields into a flat object, and the rules lie in what is omitted or
 * derived: tenant ids are not sent, and some keys appear only when they have something to say.
 * toJsonList in the header picks the overload by element type, so a new record type needs its own
 * before it can be listed.
 */
#include "reference/records.h"

namespace lx::reference {

using nlohmann::json;

json toJson(const Game& game) {
  json body = {{"id", game.id},
               {"name", game.name},
               {"code", game.code},
               {"vendor", game.vendor},
               {"iconUrl", game.iconUrl},
               {"coverUrl", game.coverUrl},
               {"enabled", game.enabled},
               {"fieldSettings", game.fieldSettings},
               {"accountTypes", game.accountTypes},
               {"sortOrder", game.sortOrder},
               {"createdAt", game.createdAt},
               {"updatedAt", game.updatedAt}};
  // These two keys are absent when empty, whereas an empty vendor or iconUrl is still sent as "".
  if (!game.displayName.empty()) body["displayName"] = game.displayName;
  if (!game.status.empty()) body["status"] = game.status;
  return body;
}

json toJson(const GameServer& server) {
  return {{"id", server.id},
          {"gameId", server.gameId},
          {"parentId", server.parentId},
          {"name", server.name},
          {"code", server.code},
          {"enabled", server.enabled},
          {"selectable", server.selectable},
          {"sortOrder", server.sortOrder},
          {"platforms", server.platforms}};
}

json toJson(const Department& department) {
  return {{"id", department.id},
          {"name", department.name},
          {"parentId", department.parentId},
          {"enabled", department.enabled},
          {"sortOrder", department.sortOrder}};
}

json toJson(const Employee& employee) {
  // Both name keys carry the same stored name.
  return {{"id", employee.id},
          {"name", employee.name},
          {"displayName", employee.name},
          {"username", employee.username},
          {"departmentId", employee.departmentId},
          {"enabled", employee.enabled},
          {"roles", employee.roles},
          {"avatar", employee.avatar}};
}

json toJson(const DictionaryItem& item) {
  json body = {{"id", item.id},
               {"type", item.type},
               {"label", item.label},
               {"enabled", item.enabled && !item.deletedAt},
               {"sortOrder", item.sortOrder}};
  // An item stored as enabled but with deletedAt set reads enabled false, deleted true; live items
  // carry neither deletion key.
  if (item.deletedAt) {
    body["deleted"] = true;
    body["deletedAt"] = *item.deletedAt;
  }
  return body;
}

}  // namespace lx::reference
