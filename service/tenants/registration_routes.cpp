/*
 * Serves public registration: it checks that registration is open, opens and validates the sealed
 * body, hashes the password, then stores user, tenant and membership in one transaction. The
 * contact name and phone go to both the user and the company.
 */
#include "tenants/registration_routes.h"

#include "common/utc_time.h"
#include "http/api_error.h"
#include "store/membership_store.h"
#include "store/platform_profile_store.h"
#include "tenants/registration.h"
#include "tenants/tenant_setup.h"
#include "users/accounts.h"

namespace lx::tenants {

namespace {

// The connection is leased only for this check and returned on leaving, so none is held during the
// slow hash.
void requireRegistrationOpen(Services& services) {
  auto connection = services.database.connect();
  if (!store::PlatformProfileStore(*connection).load().registrationOpen) {
    throw http::ApiError(403, "REGISTRATION_CLOSED", "平台暂未开放注册，请联系平台开通账号");
  }
}

}  // namespace

void registerRegistrationRoutes(http::Router& router, Services& services) {
  http::RouteOptions sealedPublic = jwe::sealedRoute();
  sealedPublic.isPublic = true;
  sealedPublic.slow = true;  // hashes the new password

  router.post(
      "/api/v1/public/register",
      [&services](http::Request& request) {
        requireRegistrationOpen(services);
        const Registration form = parseRegistration(services.sealedBodies.open(request));
        // The slow hash first, outside the store's write lock.
        const std::string hash = services.passwords.hash(form.password);
        // One time is used for the user, the tenant and the membership.
        const std::string now = formatUtc(services.clock());

        auto connection = services.database.connect();
        store::Transaction transaction(*connection);
        auto user = users::newUser(form.username, hash, now);
        user.displayName = form.contactName;
        user.phone = form.phone;
        users::addUser(*connection, user);
        Company company;
        company.name = form.companyName;
        company.contact = form.contactName;
        company.phone = form.phone;
        const Tenant tenant = createTenant(*connection, form.companyName, company, now);
        // Links the two new ids, so it comes after both the user and the tenant exist.
        store::MembershipStore(*connection)
            .addTenantMember({tenant.id, user.id, true, true, {}}, now);
        transaction.commit();
        return http::Reply::noContent();
      },
      sealedPublic);
}

}  // namespace lx::tenants
