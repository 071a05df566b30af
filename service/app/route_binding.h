// Handlers written as free functions of the request and the services, bound for the router, and
// the one way a simple list answers.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <utility>

#include "app/services.h"
#include "http/list_query.h"
#include "http/router.h"
#include "store/list_params.h"

namespace lx {

using ServiceHandler = http::Reply (*)(http::Request&, Services&);

inline http::Handler withServices(Services& services, ServiceHandler handler) {
  return [&services, handler](http::Request& request) { return handler(request, services); };
}

// {items, total} of a list: `read(connection, params)` returns the page's items as JSON and the
// total of every matching row, both read in one snapshot so that they agree.
template <typename Read>
http::Reply answerList(Services& services, const store::ListParams& params, Read read) {
  auto connection = services.database.connect();
  store::Transaction snapshot(*connection, store::TransactionMode::Read);
  std::pair<nlohmann::json, std::int64_t> page = read(*connection, params);
  snapshot.commit();
  return http::Reply::json(http::listAnswer(std::move(page.first), page.second));
}

}  // namespace lx
