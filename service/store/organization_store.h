// A tenant's organisation: its departments and its employees (tenant members that are neither
// its administrator nor platform users, with their sign-in users and roles). Every call is
// scoped to one tenant.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reference/records.h"
#include "store/database.h"
#include "store/list_params.h"

namespace lx::store {

class OrganizationStore {
 public:
  OrganizationStore(Connection& connection, std::string tenantId)
      : connection_(connection), tenantId_(std::move(tenantId)) {}

  // The names the lists sort and filter by; the keyword looks in department names, and in
  // employees' names and user names.
  static const ListColumns& departmentList();
  static const ListColumns& employeeList();

  std::optional<reference::Department> department(std::string_view id);
  std::vector<reference::Department> departments(const ListParams& params);
  std::int64_t countDepartments(const ListParams& params);
  void insertDepartment(const reference::Department& department, std::string_view now);
  void updateDepartment(const reference::Department& department, std::string_view now);
  // Removes the department; its sub-departments move to its parent and its employees become
  // unassigned.
  void deleteDepartment(const reference::Department& department, std::string_view now);

  std::optional<reference::Employee> employee(std::string_view id);
  std::vector<reference::Employee> employees(const ListParams& params);
  std::int64_t countEmployees(const ListParams& params);
  // The employee's department, enabled state and roles (the user is written by UserStore).
  void saveEmployeeMembership(const reference::Employee& employee, std::string_view now);
  // Ends the employee's membership; the user stays (for the history that names it) but is
  // disabled when it belongs nowhere else.
  void removeEmployee(std::string_view id, std::string_view now);

 private:
  std::vector<std::string> roleIds(std::string_view userId);

  Connection& connection_;
  std::string tenantId_;
};

}  // namespace lx::store
