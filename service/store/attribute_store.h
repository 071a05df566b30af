// The attribute designs of the shared game catalogue: groups, definitions and options per game,
// read in ascending sort order.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "attributes/attribute_records.h"
#include "store/database.h"

namespace lx::store {

class AttributeStore {
 public:
  explicit AttributeStore(Connection& connection) : connection_(connection) {}

  std::vector<attributes::AttributeGroup> groups(std::string_view gameId);
  std::vector<attributes::AttributeDefinition> definitions(std::string_view gameId);
  std::vector<attributes::AttributeOption> options(std::string_view gameId);

  // Records of the game by id (nothing for another game's id).
  std::optional<attributes::AttributeGroup> group(std::string_view gameId, std::string_view id);
  std::optional<attributes::AttributeDefinition> definition(std::string_view gameId,
                                                            std::string_view id);
  std::optional<attributes::AttributeOption> option(std::string_view gameId, std::string_view id);

  // Codes are unique ignoring case: definitions within the game, options within the definition.
  bool definitionCodeTaken(std::string_view gameId, std::string_view code,
                           std::string_view exceptId);
  bool optionCodeTaken(std::string_view attributeId, std::string_view code,
                       std::string_view exceptId);
  // Whether some account holds a value of the definition, or has the option chosen.
  bool definitionInUse(std::string_view id);
  bool optionInUse(std::string_view attributeId, std::string_view optionId);
  bool groupHasDefinitions(std::string_view id);

  void insertGroup(const attributes::AttributeGroup& group);
  void insertDefinition(const attributes::AttributeDefinition& definition);
  void insertOption(const attributes::AttributeOption& option);
  void updateGroup(const attributes::AttributeGroup& group);
  void updateDefinition(const attributes::AttributeDefinition& definition);
  void updateOption(const attributes::AttributeOption& option);
  // Deleting a definition removes its options.
  void deleteGroup(std::string_view id);
  void deleteDefinition(std::string_view id);
  void deleteOption(std::string_view id);

 private:
  Connection& connection_;
};

}  // namespace lx::store
