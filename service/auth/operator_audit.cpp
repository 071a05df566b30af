/*
 * Logs what operators do inside tenants by wrapping the handlers of routes that can change
 * something. The wrapper lets the call finish, then looks at the caller's session and access, and
 * writes a line if the tenant was entered as an operator. Entering a tenant is logged by a
 * separate function, on the connection its caller supplies.
 */
#include "auth/operator_audit.h"

#include "auth/request_context.h"
#include "common/utc_time.h"
#include "http/api_error.h"
#include "store/operation_log_store.h"

namespace lx::auth {

namespace {

void writeLine(store::Connection& connection, const Access& access, std::string action,
               Services& services) {
  store::OperationLogStore(connection)
      .insert({"", formatUtc(services.clock()), "tenant", access.user.id,
               access.tenant ? std::optional(access.tenant->id) : std::nullopt, std::move(action)});
}

std::string tenantName(const Access& access) {
  return access.tenant ? "「" + access.tenant->name + "」" : std::string();
}

}  // namespace

void logOperatorEntry(store::Connection& connection, const Access& access, Services& services) {
  if (!access.enteredAsOperator) return;
  writeLine(connection, access, "运营人员进入租户" + tenantName(access) + "的工作空间", services);
}

void auditOperatorsInTenants(http::Router& router, Services& services) {
  // The wrappers keep a reference to services, which must therefore outlive the router.
  router.wrapHandlers([&services](const http::Route& route, http::Handler inner) -> http::Handler {
    // Reads and public routes keep their handler as it is, so they pay nothing for the audit.
    if (route.method == http::Method::Get || route.method == http::Method::Options ||
        route.options.isPublic) {
      return inner;
    }
    return [&services, inner = std::move(inner)](http::Request& request) {
      // The handler runs first: if it throws, the exception leaves here and no line is written.
      http::Reply reply = inner(request);
      auto& caller = callerContext(request);
      if (!caller.signedIn() || caller.session().workspace != Workspace::Tenant) return reply;
      const Access* access = nullptr;
      try {
        // The call has already taken effect at this point, so an ApiError from access() must not
        // replace its reply.
        access = &caller.access();
      } catch (const http::ApiError&) {
        return reply;  // the workspace was left by this very call
      }
      if (!access->enteredAsOperator) return reply;
      // Connected only after the tests above, so calls that are not logged open no connection
      // here.
      auto connection = services.database.connect();
      writeLine(*connection, *access,
                "运营人员在租户" + tenantName(*access) + "内操作：" + request.method() + " " +
                    request.path(),
                services);
      return reply;
    };
  });
}

}  // namespace lx::auth
