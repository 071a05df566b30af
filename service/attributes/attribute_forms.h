// Bodies of the attribute design calls, checked: codes (1 to 64 characters, a letter or digit
// first, then letters, digits, `_` or `-`; fixed once saved), names and labels up to 100
// characters, sort orders 0 to 1000000000, the value kind that belongs to the control kind,
// rules whose lower bounds do not exceed the upper ones, images never public or filterable,
// date-times never filterable. Each call applies the members sent onto the stored record.
#pragma once

#include <string_view>

#include "attributes/attribute_records.h"
#include "http/json_body.h"

namespace lx::attributes {

bool validCode(std::string_view code);

// Throw ApiError 400 with a Chinese message for a value out of these rules.
void applyGroup(AttributeGroup& group, const http::JsonBody& body);
void applyDefinition(AttributeDefinition& definition, const http::JsonBody& body, bool creating);
void applyOption(AttributeOption& option, const http::JsonBody& body, bool creating);

}  // namespace lx::attributes
