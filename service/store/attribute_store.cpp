/*
 * Keeps the attribute groups, definitions and options of games in three tables, over a connection
 * that the store borrows and never closes. Reads join a fixed column list with a WHERE tail and
 * turn rows into records through one reader per type, so column list, reader and record must keep
 * the same order. The checks for taken codes and for use only answer questions; no insert, update
 * or delete here calls them, so callers ask first. A definition's rules are JSON in memory and
 * text in the table.
 */
#include "store/attribute_store.h"

namespace lx::store {

namespace {

using nlohmann::json;

// Parsing runs with exceptions off, so broken text gives a discarded value, which is no object
// either. Text holding {"min":1} comes back as it is, while [1] or half a document becomes {}. One
// bad row therefore can't make a whole list fail, and readers can count on an object.
json parsedRules(const std::string& text) {
  auto rules = json::parse(text, nullptr, false);
  return rules.is_object() ? rules : json::object();
}

// Ends at the table name, so that a tail starting with a space and WHERE can follow. The column
// order is the index order in readGroup.
constexpr std::string_view kGroupSelect =
    "SELECT id, game_id, name, sort_order, enabled FROM attribute_groups";
constexpr std::string_view kDefinitionSelect =
    "SELECT id, game_id, group_id, code, label, control_type, value_type, rules, unit,"
    " help_text, sort_order, enabled, required_on_intake, required_on_listing, is_public,"
    " filterable FROM attribute_definitions";
constexpr std::string_view kOptionSelect =
    "SELECT id, game_id, attribute_id, code, label, category, enabled, sort_order"
    " FROM attribute_options";

// Fills the record by position: a column added or moved in kGroupSelect shifts the meaning of each
// index after it, and the compiler won't notice where the types still fit.
attributes::AttributeGroup readGroup(const Row& row) {
  return {row.text(0), row.text(1), row.text(2), row.integer(3), row.boolean(4)};
}

// Sixteen columns, 0 to 15, in the order of kDefinitionSelect. Column 7 is the only one converted
// on the way, from JSON text to an object; the last five are flags and easy to swap unseen.
attributes::AttributeDefinition readDefinition(const Row& row) {
  return {row.text(0),     row.text(1),     row.text(2),     row.text(3),
          row.text(4),     row.text(5),     row.text(6),     parsedRules(row.text(7)),
          row.text(8),     row.text(9),     row.integer(10), row.boolean(11),
          row.boolean(12), row.boolean(13), row.boolean(14), row.boolean(15)};
}

// Here enabled (6) comes before the sort order (7), the reverse of readGroup, because the select
// and the record have them that way round.
attributes::AttributeOption readOption(const Row& row) {
  return {row.text(0), row.text(1), row.text(2),    row.text(3),
          row.text(4), row.text(5), row.boolean(6), row.integer(7)};
}

// Runs the select with the tail added; the tail must hold exactly one placeholder, which takes
// `value`. The rows keep the order of the tail's ORDER BY, and no match gives an empty list.
template <typename Record, typename Reader>
std::vector<Record> readAll(Connection& connection, std::string_view select, std::string_view tail,
                            std::string_view value, Reader reader) {
  auto query = connection.prepare(std::string(select) + std::string(tail));
  query.bind(value);
  std::vector<Record> items;
  while (query.next()) items.push_back(reader(query.row()));
  return items;
}

// Asks for the game along with the id, so that an id taken from one game can't be used to reach a
// record of another. The row is read only after next() has reported one.
template <typename Record, typename Reader>
std::optional<Record> readOne(Connection& connection, std::string_view select,
                              std::string_view gameId, std::string_view id, Reader reader) {
  auto query = connection.prepare(std::string(select) + " WHERE game_id = ? AND id = ?");
  if (!query.bind(gameId, id).next()) return std::nullopt;
  return reader(query.row());
}

// True as soon as the query gives a first row; its content doesn't matter. The values are bound in
// the order of the three placeholders in `sql`.
bool exists(Connection& connection, std::string_view sql, std::string_view a, std::string_view b,
            std::string_view c) {
  auto query = connection.prepare(sql);
  return query.bind(a, b, c).next();
}

}  // namespace

// Groups sharing a sort order fall back to name and then id, so repeated reads list them alike.
// Disabled groups are included.
std::vector<attributes::AttributeGroup> AttributeStore::groups(std::string_view gameId) {
  return readAll<attributes::AttributeGroup>(connection_, kGroupSelect,
                                             " WHERE game_id = ? ORDER BY sort_order, name, id",
                                             gameId, readGroup);
}

std::vector<attributes::AttributeDefinition> AttributeStore::definitions(std::string_view gameId) {
  return readAll<attributes::AttributeDefinition>(
      connection_, kDefinitionSelect, " WHERE game_id = ? ORDER BY sort_order, code, id", gameId,
      readDefinition);
}

// Returns the options of all the game's definitions in one list; callers sort them out by the
// attribute id each one carries.
std::vector<attributes::AttributeOption> AttributeStore::options(std::string_view gameId) {
  return readAll<attributes::AttributeOption>(connection_, kOptionSelect,
                                              " WHERE game_id = ? ORDER BY sort_order, code, id",
                                              gameId, readOption);
}

std::optional<attributes::AttributeGroup> AttributeStore::group(std::string_view gameId,
                                                                std::string_view id) {
  return readOne<attributes::AttributeGroup>(connection_, kGroupSelect, gameId, id, readGroup);
}

std::optional<attributes::AttributeDefinition> AttributeStore::definition(std::string_view gameId,
                                                                          std::string_view id) {
  return readOne<attributes::AttributeDefinition>(connection_, kDefinitionSelect, gameId, id,
                                                  readDefinition);
}

std::optional<attributes::AttributeOption> AttributeStore::option(std::string_view gameId,
                                                                  std::string_view id) {
  return readOne<attributes::AttributeOption>(connection_, kOptionSelect, gameId, id, readOption);
}

// `exceptId` leaves out the record being checked, so that it doesn't clash with itself. With
// "Level" stored under id 7, asking for "level" except 7 gives false, and except 8 gives true.
// Disabled definitions count as well.
bool AttributeStore::definitionCodeTaken(std::string_view gameId, std::string_view code,
                                         std::string_view exceptId) {
  return exists(connection_,
                // lower() folds ASCII letters only, as the unique index's NOCASE does.
                "SELECT 1 FROM attribute_definitions WHERE game_id = ? AND lower(code) = lower(?)"
                " AND id <> ?",
                gameId, code, exceptId);
}

// Limited by the definition alone, so two definitions of a game may each have an option "red".
bool AttributeStore::optionCodeTaken(std::string_view attributeId, std::string_view code,
                                     std::string_view exceptId) {
  return exists(connection_,
                "SELECT 1 FROM attribute_options WHERE attribute_id = ? AND lower(code) ="
                " lower(?) AND id <> ?",
                attributeId, code, exceptId);
}

// Looks across the accounts without narrowing to a tenant, as the catalogue is shared. LIMIT 1
// ends the search at the first hit.
bool AttributeStore::definitionInUse(std::string_view id) {
  auto query =
      connection_.prepare("SELECT 1 FROM game_account_attributes WHERE definition_id = ? LIMIT 1");
  return query.bind(id).next();
}

// An account's choice counts when its stored value equals the option's id, not its code or label.
// The definition is matched too, so the same text held for another definition is no hit.
bool AttributeStore::optionInUse(std::string_view attributeId, std::string_view optionId) {
  auto query = connection_.prepare(
      "SELECT 1 FROM game_account_attributes WHERE definition_id = ? AND value = ? LIMIT 1");
  return query.bind(attributeId, optionId).next();
}

bool AttributeStore::groupHasDefinitions(std::string_view id) {
  auto query =
      connection_.prepare("SELECT 1 FROM attribute_definitions WHERE group_id = ? LIMIT 1");
  return query.bind(id).next();
}

void AttributeStore::insertGroup(const attributes::AttributeGroup& g) {
  connection_.execute(
      "INSERT INTO attribute_groups (id, game_id, name, sort_order, enabled) VALUES (?, ?, ?, ?, "
      "?)",
      g.id, g.gameId, g.name, g.sortOrder, g.enabled);
}

// The values follow the column list one by one. The rules are written as text with dump(), which
// throws on strings that aren't valid UTF-8; rules that are no object would be stored but read
// back as {}.
void AttributeStore::insertDefinition(const attributes::AttributeDefinition& d) {
  connection_.execute(
      "INSERT INTO attribute_definitions (id, game_id, group_id, code, label, control_type,"
      " value_type, rules, unit, help_text, sort_order, enabled, required_on_intake,"
      " required_on_listing, is_public, filterable) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?,"
      " ?, ?, ?, ?)",
      d.id, d.gameId, d.groupId, d.code, d.label, d.controlType, d.valueType, d.rules.dump(),
      d.unit, d.helpText, d.sortOrder, d.enabled, d.requiredOnIntake, d.requiredOnListing,
      d.isPublic, d.filterable);
}

void AttributeStore::insertOption(const attributes::AttributeOption& o) {
  connection_.execute(
      "INSERT INTO attribute_options (id, game_id, attribute_id, code, label, category, enabled,"
      " sort_order) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      o.id, o.gameId, o.attributeId, o.code, o.label, o.category, o.enabled, o.sortOrder);
}

// The game id of the record is ignored: a group stays in the game it was inserted for. An id
// without a row changes nothing and raises no error.
void AttributeStore::updateGroup(const attributes::AttributeGroup& g) {
  connection_.execute(
      "UPDATE attribute_groups SET name = ?, sort_order = ?, enabled = ? WHERE id = ?", g.name,
      g.sortOrder, g.enabled, g.id);
}

// Neither the code nor the game is written, so both stay as inserted even when the record carries
// other values. Moving to another group is possible, and the rules are replaced whole, not merged.
void AttributeStore::updateDefinition(const attributes::AttributeDefinition& d) {
  connection_.execute(
      "UPDATE attribute_definitions SET group_id = ?, label = ?, control_type = ?,"
      " value_type = ?, rules = ?, unit = ?, help_text = ?, sort_order = ?, enabled = ?,"
      " required_on_intake = ?, required_on_listing = ?, is_public = ?, filterable = ?"
      " WHERE id = ?",
      d.groupId, d.label, d.controlType, d.valueType, d.rules.dump(), d.unit, d.helpText,
      d.sortOrder, d.enabled, d.requiredOnIntake, d.requiredOnListing, d.isPublic, d.filterable,
      d.id);
}

// Code, definition and game stay as inserted; only label, category, enabled and sort order change.
void AttributeStore::updateOption(const attributes::AttributeOption& o) {
  connection_.execute(
      "UPDATE attribute_options SET label = ?, category = ?, enabled = ?, sort_order = ?"
      " WHERE id = ?",
      o.label, o.category, o.enabled, o.sortOrder, o.id);
}

// Removes the group's row and nothing else; groupHasDefinitions tells beforehand whether
// definitions still point to it.
void AttributeStore::deleteGroup(std::string_view id) {
  connection_.execute("DELETE FROM attribute_groups WHERE id = ?", id);
}

// The options go first, so that none is left pointing at a definition that is gone. Values held by
// accounts aren't touched here, which is what definitionInUse is for.
void AttributeStore::deleteDefinition(std::string_view id) {
  connection_.execute("DELETE FROM attribute_options WHERE attribute_id = ?", id);
  connection_.execute("DELETE FROM attribute_definitions WHERE id = ?", id);
}

void AttributeStore::deleteOption(std::string_view id) {
  connection_.execute("DELETE FROM attribute_options WHERE id = ?", id);
}

}  // namespace lx::store
