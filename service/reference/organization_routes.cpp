/*
 * Serves a tenant's departments and employees over HTTP. Handlers settle the tenant and the
 * caller's rights first, then read the body, and only then open a connection and work through an
 * OrganizationStore bound to that tenant. An employee is stored in two places, a user account and
 * a membership in the tenant, and the create and update handlers write both within one
 * transaction. Input is checked in two steps: readEmployee looks at the body alone, and
 * checkEmployee compares the result with the stored departments and roles.
 */
#include "reference/organization_routes.h"

#include <set>

#include "app/route_binding.h"
#include "auth/credential_rules.h"
#include "auth/passwords.h"
#include "auth/permissions.h"
#include "auth/request_context.h"
#include "common/ids.h"
#include "common/utc_time.h"
#include "http/api_error.h"
#include "http/json_body.h"
#include "http/list_query.h"
#include "jwe/opener.h"
#include "reference/field_rules.h"
#include "store/membership_store.h"
#include "store/organization_store.h"
#include "store/session_store.h"
#include "store/user_store.h"
#include "users/accounts.h"

namespace lx::reference {

namespace {

using nlohmann::json;
using store::OrganizationStore;

http::ApiError departmentNotFound() { return http::ApiError::notFound("部门不存在"); }
http::ApiError employeeNotFound() { return http::ApiError::notFound("员工不存在"); }

// The current tenant's id after the workspace and permission checks.
std::string tenantFor(http::Request& request, auth::PermissionKey permission) {
  const auto& access = auth::requireTenant(request);
  auth::require(request, permission);
  return access.tenant->id;
}

// The current tenant's id after the workspace check and the right to read the list.
std::string readerTenant(http::Request& request, std::string_view list) {
  const auto& access = auth::requireTenant(request);
  auth::requireList(request, list);
  return access.tenant->id;
}

// --- departments ---

void applyDepartment(Department& department, const http::JsonBody& body, bool creating) {
  // A new department must have a name; an update checks it only when it is sent, so leaving it out
  // keeps the old one while an empty one is refused.
  if (creating || body.has("name")) department.name = requiredText(body, "name", "名称", 50);
  // An empty parent id stands for a top-level department: the walk in checkParent then ends at
  // once.
  if (const auto parent = body.text("parentId")) department.parentId = *parent;
  // For a new department the fallback is whatever a fresh Department starts with; for an update it
  // is the stored value.
  department.enabled = body.flag("enabled").value_or(department.enabled);
  department.sortOrder = body.integer("sortOrder").value_or(department.sortOrder);
}

// The parent exists in the tenant and is neither the department nor one below it.
void checkParent(OrganizationStore& organization, const Department& department) {
  // Walks up from the new parent and remembers each id, starting with the department itself. If A
  // is below B and B below C, moving C under A visits A, then B, and meets C again, which is
  // refused. The set also ends the walk should the stored chain already contain a loop.
  std::set<std::string> seen{department.id};
  for (std::string id = department.parentId; !id.empty();) {
    if (!seen.insert(id).second) {
      throw http::ApiError::validation("上级部门不能是本部门或其下级部门");
    }
    const auto parent = organization.department(id);
    // Applies to each step, so a missing ancestor further up is refused as well as a missing
    // direct parent.
    if (!parent) throw http::ApiError::validation("上级部门不存在");
    id = parent->parentId;
  }
}

http::Reply listDepartments(http::Request& request, Services& services) {
  const auto tenantId = readerTenant(request, "departments");
  // answerList supplies the connection, hence the store inside the callback. Rows and count take
  // the same parameters, so that the total fits the rows.
  return answerList(services, http::readList(request, OrganizationStore::departmentList(), true),
                    [&](store::Connection& connection, const store::ListParams& params) {
                      OrganizationStore organization(connection, tenantId);
                      return std::pair(toJsonList(organization.departments(params)),
                                       organization.countDepartments(params));
                    });
}

http::Reply getDepartment(http::Request& request, Services& services) {
  const auto tenantId = readerTenant(request, "departments");
  auto connection = services.database.connect();
  const auto department = OrganizationStore(*connection, tenantId).department(request.param("id"));
  if (!department) throw departmentNotFound();
  return http::Reply::json(toJson(*department));
}

http::Reply createDepartment(http::Request& request, Services& services) {
  const auto tenantId = tenantFor(request, "departments.manage");
  const http::JsonBody body(request.json());
  Department department;
  // The id is set before checkParent runs, because the walk starts its set of seen ids with it.
  department.id = newId();
  department.tenantId = tenantId;
  applyDepartment(department, body, true);
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  OrganizationStore organization(*connection, tenantId);
  checkParent(organization, department);
  organization.insertDepartment(department, formatUtc(services.clock()));
  transaction.commit();
  return http::Reply::json(toJson(department), 201);
}

http::Reply updateDepartment(http::Request& request, Services& services) {
  const auto tenantId = tenantFor(request, "departments.manage");
  const http::JsonBody body(request.json());
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  OrganizationStore organization(*connection, tenantId);
  auto department = organization.department(request.param("id"));
  if (!department) throw departmentNotFound();
  applyDepartment(*department, body, false);
  // Runs even when no parent was sent. It takes the new parent from memory and the ancestors from
  // the store, so a loop is found before updateDepartment writes it.
  checkParent(organization, *department);
  organization.updateDepartment(*department, formatUtc(services.clock()));
  transaction.commit();
  return http::Reply::json(toJson(*department));
}

http::Reply deleteDepartment(http::Request& request, Services& services) {
  const auto tenantId = tenantFor(request, "departments.manage");
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  OrganizationStore organization(*connection, tenantId);
  const auto department = organization.department(request.param("id"));
  if (!department) throw departmentNotFound();
  organization.deleteDepartment(*department, formatUtc(services.clock()));
  transaction.commit();
  return http::Reply::noContent();
}

// --- employees ---

// Employees are managed by the tenant's administrator holding `users.manage`.
std::string employeeManagerTenant(http::Request& request) {
  const auto& access = auth::requireTenant(request);
  auth::require(request, "users.manage");
  // The permission key alone isn't enough: a custom role that holds `users.manage` without the
  // administrator flag is refused here.
  if (!access.subject.isAdmin) throw http::ApiError::forbidden(auth::kForbiddenMessage);
  return access.tenant->id;
}

// The body's members before they meet a stored employee. An empty optional makes updateEmployee
// keep the stored value. After readEmployee with `creating` set, the name, username, password and
// department are present, and createEmployee dereferences them without asking again.
struct EmployeeInput {
  std::optional<std::string> name;
  std::optional<std::string> username;
  std::optional<std::string> password;  // empty or absent on an update: keep
  std::optional<std::string> departmentId;
  std::optional<bool> enabled;
  std::optional<std::vector<std::string>> roles;
  std::optional<std::string> avatar;
};

EmployeeInput readEmployee(const http::JsonBody& body, bool creating) {
  EmployeeInput input;
  // The editor sends the entered name as `displayName`; `name` is accepted alike.
  const char* nameMember = body.has("displayName") ? "displayName" : "name";
  // When both members are sent, `displayName` is read and `name` ignored. When neither is,
  // creating still runs the check, which then reports the name as missing.
  if (creating || body.has(nameMember)) input.name = requiredText(body, nameMember, "员工姓名", 50);
  if (creating || body.has("username")) {
    // A missing username becomes empty text, so that leaving it out on creation and sending an
    // empty one give the same message.
    input.username = body.text("username").value_or("");
    if (input.username->empty()) throw http::ApiError::validation("请填写登录账号");
    if (!auth::validUsername(*input.username)) {
      throw http::ApiError::validation(
          "账号需为 4–32 位，字母开头，可含字母、数字和 . _ -，区分大小写");
    }
  }
  input.password = body.rawText("password");
  // An empty password counts as absent before the checks below: creating then reports it as
  // missing, while an update keeps the old password and skips the length check.
  if (input.password && input.password->empty()) input.password.reset();
  if (creating && !input.password) throw http::ApiError::validation("请填写登录密码");
  if (input.password && !auth::passwordLengthValid(*input.password)) {
    throw http::ApiError::validation(auth::kPasswordLengthMessage);
  }
  // An update may leave the department out, but it can't clear it: an empty one is refused.
  if (creating || body.has("departmentId")) {
    input.departmentId = body.text("departmentId").value_or("");
    if (input.departmentId->empty()) throw http::ApiError::validation("请选择所属部门");
  }
  input.enabled = body.flag("enabled");
  input.roles = body.texts("roles");
  input.avatar = body.text("avatar");
  return input;
}

// A department of the tenant (required when creating, kept when an update leaves it out); roles
// built in or stored roles of the tenant (each once).
void checkEmployee(store::Connection& connection, OrganizationStore& organization,
                   const std::string& tenantId, Employee& employee) {
  // An employee without a department passes here, so a stored one that has none can still be
  // edited. For new employees readEmployee has already refused the empty value.
  if (!employee.departmentId.empty() && !organization.department(employee.departmentId)) {
    throw http::ApiError::validation("所属部门不存在");
  }
  store::MembershipStore memberships(connection);
  std::vector<std::string> roles;
  for (const auto& role : employee.roles) {
    // Keeps the first occurrence and the order: {"a", "b", "a"} becomes {"a", "b"}.
    if (std::find(roles.begin(), roles.end(), role) != roles.end()) continue;
    // Built-in roles are tried first, so the store is asked only about other keys, and then
    // together with the tenant id.
    if (auth::builtInRoleKeys(role) == nullptr && !memberships.role(role, tenantId)) {
      throw http::ApiError::validation("角色不存在");
    }
    roles.push_back(role);
  }
  // The cleaned list goes back into the employee, so this function has to run before
  // saveEmployeeMembership.
  employee.roles = std::move(roles);
}

http::Reply listEmployees(http::Request& request, Services& services) {
  // Reading asks only for the right to the list, not for the administrator flag that the writing
  // handlers need.
  const auto tenantId = readerTenant(request, "employees");
  return answerList(services, http::readList(request, OrganizationStore::employeeList(), true),
                    [&](store::Connection& connection, const store::ListParams& params) {
                      OrganizationStore organization(connection, tenantId);
                      return std::pair(toJsonList(organization.employees(params)),
                                       organization.countEmployees(params));
                    });
}

http::Reply getEmployee(http::Request& request, Services& services) {
  const auto tenantId = readerTenant(request, "employees");
  auto connection = services.database.connect();
  const auto employee = OrganizationStore(*connection, tenantId).employee(request.param("id"));
  if (!employee) throw employeeNotFound();
  return http::Reply::json(toJson(*employee));
}

http::Reply createEmployee(http::Request& request, Services& services) {
  const auto tenantId = employeeManagerTenant(request);
  // Read through sealedBodies and not request.json(), because this route accepts sealed bodies as
  // well as plain ones.
  const auto body = services.sealedBodies.body(request);
  const auto input = readEmployee(http::JsonBody(body), true);
  const auto now = formatUtc(services.clock());
  // The password is hashed here, before a connection is opened, for the same reason as in
  // updateEmployee.
  auto user = users::newUser(*input.username, services.passwords.hash(*input.password), now);
  user.displayName = *input.name;
  user.avatar = input.avatar.value_or("");
  // The values are positional and several neighbours are texts, so a swapped pair would still
  // compile; keep them in the order of the Employee fields.
  Employee employee{user.id,
                    user.username,
                    user.displayName,
                    user.avatar,
                    *input.departmentId,
                    input.enabled.value_or(true),
                    input.roles.value_or(std::vector<std::string>{})};

  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  OrganizationStore organization(*connection, tenantId);
  checkEmployee(*connection, organization, tenantId, employee);
  // The account goes in first, then the membership that ties its id to the tenant. One commit
  // covers both, so a failure in the second doesn't leave an account that belongs nowhere.
  users::addUser(*connection, user);
  organization.saveEmployeeMembership(employee, now);
  transaction.commit();
  return http::Reply::json(toJson(employee), 201);
}

http::Reply updateEmployee(http::Request& request, Services& services) {
  const auto tenantId = employeeManagerTenant(request);
  const auto body = services.sealedBodies.body(request);
  const auto input = readEmployee(http::JsonBody(body), false);
  // Hashing takes a while: never inside the writing transaction.
  std::optional<std::string> passwordHash;
  if (input.password) passwordHash = services.passwords.hash(*input.password);
  const auto now = formatUtc(services.clock());

  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  OrganizationStore organization(*connection, tenantId);
  // The tenant-bound lookup must come before the one in UserStore, which isn't given a tenant: it
  // is what keeps users of other tenants out of reach of this route.
  auto employee = organization.employee(request.param("id"));
  if (!employee) throw employeeNotFound();
  store::UserStore users(*connection);
  auto user = users.findById(employee->id);
  if (!user) throw employeeNotFound();

  // The name is held by both the employee and the account; setting them together keeps the two
  // saves below in agreement.
  if (input.name) employee->name = user->displayName = *input.name;
  // Sending back the present username isn't a rename: it skips the search for a taken name, which
  // could hit the user's own account, and doesn't end any sessions.
  const bool renamed = input.username && *input.username != user->username;
  if (renamed) {
    if (users.usernameTaken(*input.username)) {
      throw http::ApiError(409, "USERNAME_TAKEN", users::kUsernameTaken);
    }
    employee->username = user->username = *input.username;
  }
  if (passwordHash) user->passwordHash = *passwordHash;
  if (input.departmentId) employee->departmentId = *input.departmentId;
  if (input.enabled) employee->enabled = *input.enabled;
  // The sent list replaces the stored roles as a whole; an empty list takes them all away.
  if (input.roles) employee->roles = *input.roles;
  // Works on the merged record, so a department and roles that the request didn't touch are
  // checked again. An update that changes only the name therefore fails if a stored role no longer
  // exists.
  checkEmployee(*connection, organization, tenantId, *employee);

  users.updateAccount(*user, now);
  organization.saveEmployeeMembership(*employee, now);
  // New credentials end the sessions that were opened with the old ones.
  if (passwordHash || renamed) store::SessionStore(*connection).removeOthers(user->id, "");
  transaction.commit();
  // Read back from the store, so the answer shows what was saved and not the copy merged above.
  return http::Reply::json(toJson(*organization.employee(employee->id)));
}

http::Reply deleteEmployee(http::Request& request, Services& services) {
  const auto tenantId = employeeManagerTenant(request);
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  OrganizationStore organization(*connection, tenantId);
  // Gives an unknown id its 404 before anything is written; the removal follows in the same
  // transaction.
  if (!organization.employee(request.param("id"))) throw employeeNotFound();
  organization.removeEmployee(request.param("id"), formatUtc(services.clock()));
  transaction.commit();
  return http::Reply::noContent();
}

}  // namespace

void registerOrganizationRoutes(http::Router& router, Services& services) {
  // Naming the ServiceHandler type lets the plain functions below be passed by name, with
  // `services` filled in for each.
  const auto bind = [&services](ServiceHandler handler) { return withServices(services, handler); };
  router.get("/api/v1/departments", bind(listDepartments));
  router.post("/api/v1/departments", bind(createDepartment));
  router.get("/api/v1/departments/{id}", bind(getDepartment));
  router.patch("/api/v1/departments/{id}", bind(updateDepartment));
  router.del("/api/v1/departments/{id}", bind(deleteDepartment));
  router.get("/api/v1/employees", bind(listEmployees));
  // Their bodies may carry a login password: sealed from the interface, plain from others.
  router.post("/api/v1/employees", bind(createEmployee), jwe::sealedOrPlainRoute());
  router.get("/api/v1/employees/{id}", bind(getEmployee));
  router.patch("/api/v1/employees/{id}", bind(updateEmployee), jwe::sealedOrPlainRoute());
  // Reading and deleting use only the path and take nothing from a body, so they are bound without
  // the sealed option.
  router.del("/api/v1/employees/{id}", bind(deleteEmployee));
}

}  // namespace lx::reference
