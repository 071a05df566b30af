/*
 * Reads and writes one tenant's departments and employees with SQL on a borrowed connection. List
 * calls turn request parameters into conditions and an order through the column tables, add the
 * tenant condition, and hand both to shared select or count helpers. Employees come from a join of
 * memberships and users, and their roles follow in a separate query. Rows are read by column
 * index, so the SELECT constants and the reading code must change together. No method opens a
 * transaction, so callers decide which statements commit as one.
 */
#include "store/organization_store.h"

#include "store/list_sql.h"

namespace lx::store {

namespace {

constexpr std::string_view kDepartmentSelect =
    "SELECT id, tenant_id, name, parent_id, enabled, sort_order";
constexpr std::string_view kDepartmentFrom = "FROM departments";

constexpr std::string_view kEmployeeSelect =
    "SELECT u.id, u.username, u.display_name, u.avatar, m.department_id, m.enabled";
// Tenant members that are neither the administrator nor platform users.
constexpr std::string_view kEmployeeFrom = "FROM tenant_members m JOIN users u ON u.id = m.user_id";
// Needs the aliases `m` and `u` from kEmployeeFrom. Reading and counting both add it, so a total
// covers the same people as the list.
constexpr std::string_view kEmployeeCondition =
    "m.is_admin = 0 AND u.is_super_admin = 0"
    " AND NOT EXISTS (SELECT 1 FROM platform_members p WHERE p.user_id = m.user_id)";

reference::Department readDepartment(const Row& row) {
  return {row.text(0),    row.text(1),   row.text(2), row.optionalText(3).value_or(""),
          row.boolean(4), row.integer(5)};
}

// An empty string stands for no parent or no department in the records and becomes NULL in the
// table; reading turns NULL back into an empty string. The result is a view of `text`, which must
// stay alive until the statement has run.
std::optional<std::string_view> orNull(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// The tenant's employees matching `conditions`, without their roles.
std::vector<reference::Employee> selectEmployees(Connection& connection, std::string_view tenantId,
                                                 Conditions conditions, std::string_view orderBy,
                                                 const PageWindow* page) {
  // Added here so that each employee query is confined to the tenant and leaves out its
  // administrator, whatever conditions the caller built.
  conditions.equals("m.tenant_id", std::string(tenantId)).add(std::string(kEmployeeCondition));
  std::vector<reference::Employee> list;
  auto query = selectRows(connection, kEmployeeSelect, kEmployeeFrom, conditions, orderBy, page);
  while (query.next()) {
    const Row row = query.row();
    reference::Employee employee;
    employee.id = row.text(0);
    employee.username = row.text(1);
    employee.name = row.text(2);
    employee.avatar = row.text(3);
    employee.departmentId = row.optionalText(4).value_or("");
    // The membership's own switch, not the `enabled` of the user row, which the user's other
    // memberships share.
    employee.enabled = row.boolean(5);
    list.push_back(std::move(employee));
  }
  return list;
}

}  // namespace

const ListColumns& OrganizationStore::departmentList() {
  static const ListColumns list({.sort = {{"name", "name"},
                                          {"parentId", "parent_id"},
                                          {"enabled", "enabled"},
                                          {"sortOrder", "sort_order"}},
                                 .filters = {{"parentId", "parent_id"}},
                                 .flags = {{"enabled", "enabled"}},
                                 .search = {"name"},
                                 .defaultOrder = "sort_order, id",
                                 .tieBreak = "id"});
  return list;
}

// Columns carry a table alias because memberships and users both have an `enabled` column. `name`
// and `displayName` sort by the same column.
const ListColumns& OrganizationStore::employeeList() {
  static const ListColumns list(
      {.sort = {{"name", "u.display_name"},
                {"displayName", "u.display_name"},
                {"username", "u.username"},
                {"departmentId", "m.department_id"},
                {"enabled", "m.enabled"}},
       .filters = {{"departmentId", "m.department_id"}, {"username", "u.username"}},
       .flags = {{"enabled", "m.enabled"}},
       .search = {"u.display_name", "u.username"},
       .defaultOrder = "u.display_name, u.username",
       .tieBreak = "u.id"});
  return list;
}

std::optional<reference::Department> OrganizationStore::department(std::string_view id) {
  auto query = connection_.prepare(std::string(kDepartmentSelect) +
                                   " FROM departments WHERE tenant_id = ? AND id = ?");
  if (!query.bind(tenantId_, id).next()) return std::nullopt;
  return readDepartment(query.row());
}

std::vector<reference::Department> OrganizationStore::departments(const ListParams& params) {
  auto conditions = ListSql::conditions(departmentList(), params);
  // departmentList() names no tenant column, so this line is what confines the list to the tenant.
  conditions.equals("tenant_id", tenantId_);
  auto query = selectRows(connection_, kDepartmentSelect, kDepartmentFrom, conditions,
                          ListSql::orderBy(departmentList(), params), params.window());
  std::vector<reference::Department> list;
  while (query.next()) list.push_back(readDepartment(query.row()));
  return list;
}

// Builds the same conditions as departments() but leaves out order and window: with 45 matches and
// pages of 20 it returns 45 for each page.
std::int64_t OrganizationStore::countDepartments(const ListParams& params) {
  auto conditions = ListSql::conditions(departmentList(), params);
  conditions.equals("tenant_id", tenantId_);
  return countRows(connection_, kDepartmentFrom, conditions);
}

void OrganizationStore::insertDepartment(const reference::Department& department,
                                         std::string_view now) {
  connection_.execute(
      "INSERT INTO departments (id, tenant_id, name, parent_id, enabled, sort_order, created_at,"
      " updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      department.id, tenantId_, department.name, orNull(department.parentId), department.enabled,
      department.sortOrder, now, now);
}

void OrganizationStore::updateDepartment(const reference::Department& department,
                                         std::string_view now) {
  connection_.execute(
      "UPDATE departments SET name = ?, parent_id = ?, enabled = ?, sort_order = ?,"
      " updated_at = ? WHERE tenant_id = ? AND id = ?",
      department.name, orNull(department.parentId), department.enabled, department.sortOrder, now,
      tenantId_, department.id);
}

// Expects the department as stored, since its parentId becomes the new parent of its children.
// With A above B above C, deleting B puts C under A; if B has no parent, C gets NULL and becomes
// top-level. References are changed before the row is deleted, so none of them points at a missing
// department.
void OrganizationStore::deleteDepartment(const reference::Department& department,
                                         std::string_view now) {
  connection_.execute(
      "UPDATE departments SET parent_id = ?, updated_at = ? WHERE tenant_id = ? AND parent_id = ?",
      orNull(department.parentId), now, tenantId_, department.id);
  connection_.execute(
      "UPDATE tenant_members SET department_id = NULL, updated_at = ?"
      " WHERE tenant_id = ? AND department_id = ?",
      now, tenantId_, department.id);
  connection_.execute("DELETE FROM departments WHERE tenant_id = ? AND id = ?", tenantId_,
                      department.id);
}

std::vector<std::string> OrganizationStore::roleIds(std::string_view userId) {
  auto query = connection_.prepare(
      "SELECT role_id FROM tenant_member_roles WHERE tenant_id = ? AND user_id = ?"
      " ORDER BY role_id");
  query.bind(tenantId_, userId);
  std::vector<std::string> ids;
  while (query.next()) ids.push_back(query.row().text(0));
  return ids;
}

// Uses the same selection as the lists, so an administrator or a platform user gives nullopt even
// when a member of the tenant.
std::optional<reference::Employee> OrganizationStore::employee(std::string_view id) {
  Conditions conditions;
  conditions.equals("u.id", std::string(id));
  auto list = selectEmployees(connection_, tenantId_, std::move(conditions), "", nullptr);
  if (list.empty()) return std::nullopt;
  list.front().roles = roleIds(list.front().id);
  // An element of a vector is not moved implicitly on return; the explicit move avoids a copy.
  return std::move(list.front());
}

std::vector<reference::Employee> OrganizationStore::employees(const ListParams& params) {
  auto list = selectEmployees(connection_, tenantId_, ListSql::conditions(employeeList(), params),
                              ListSql::orderBy(employeeList(), params), params.window());
  // Runs one query for each employee in the list, after the list itself has been read.
  for (auto& employee : list) employee.roles = roleIds(employee.id);
  return list;
}

std::int64_t OrganizationStore::countEmployees(const ListParams& params) {
  auto conditions = ListSql::conditions(employeeList(), params);
  conditions.equals("m.tenant_id", tenantId_).add(std::string(kEmployeeCondition));
  return countRows(connection_, kEmployeeFrom, conditions);
}

void OrganizationStore::saveEmployeeMembership(const reference::Employee& employee,
                                               std::string_view now) {
  // On conflict only the listed columns change: is_admin and created_at keep their stored values.
  connection_.execute(
      "INSERT INTO tenant_members (tenant_id, user_id, is_admin, enabled, department_id,"
      " created_at, updated_at) VALUES (?, ?, 0, ?, ?, ?, ?)"
      " ON CONFLICT (tenant_id, user_id) DO UPDATE SET enabled = excluded.enabled,"
      " department_id = excluded.department_id, updated_at = excluded.updated_at",
      tenantId_, employee.id, employee.enabled, orNull(employee.departmentId), now, now);
  // Roles are replaced as a whole: with r1 and r2 stored and r2 and r3 given, r2 and r3 remain; an
  // empty list leaves none.
  connection_.execute("DELETE FROM tenant_member_roles WHERE tenant_id = ? AND user_id = ?",
                      tenantId_, employee.id);
  for (const auto& roleId : employee.roles) {
    connection_.execute(
        "INSERT INTO tenant_member_roles (tenant_id, user_id, role_id) VALUES (?, ?, ?)", tenantId_,
        employee.id, roleId);
  }
}

void OrganizationStore::removeEmployee(std::string_view id, std::string_view now) {
  connection_.execute("DELETE FROM tenant_members WHERE tenant_id = ? AND user_id = ?", tenantId_,
                      id);
  // Must follow the delete, or the membership just ended would still count and the user would stay
  // enabled. A membership in another tenant counts even when revoked, because its `enabled` is not
  // looked at.
  connection_.execute(
      "UPDATE users SET enabled = 0, updated_at = ? WHERE id = ?"
      " AND NOT EXISTS (SELECT 1 FROM tenant_members WHERE user_id = ?)"
      " AND NOT EXISTS (SELECT 1 FROM platform_members WHERE user_id = ?)",
      now, id, id, id);
}

}  // namespace lx::store
