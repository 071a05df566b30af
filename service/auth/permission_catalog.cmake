# Writes the C++ view of the permission catalogue (permissions/catalog.json): the known keys as
# constant arrays, checked at compile time where code names a key, and the whole catalogue text
# for the grant rules. Included by auth/sources.cmake with LX_PERMISSION_CATALOG and
# LX_PERMISSION_HEADER set.
file(READ "${LX_PERMISSION_CATALOG}" catalog)

function(lx_permission_collect_group_keys member out)
  set(keys "")
  string(JSON groups LENGTH "${catalog}" ${member})
  math(EXPR last "${groups} - 1")
  foreach(g RANGE ${last})
    string(JSON count LENGTH "${catalog}" ${member} ${g} keys)
    math(EXPR lastKey "${count} - 1")
    foreach(k RANGE ${lastKey})
      string(JSON key GET "${catalog}" ${member} ${g} keys ${k})
      list(APPEND keys "${key}")
    endforeach()
  endforeach()
  set(${out} "${keys}" PARENT_SCOPE)
endfunction()

function(lx_permission_collect_list out)
  set(keys "")
  string(JSON count LENGTH "${catalog}" ${ARGN})
  math(EXPR last "${count} - 1")
  foreach(k RANGE ${last})
    string(JSON key GET "${catalog}" ${ARGN} ${k})
    list(APPEND keys "${key}")
  endforeach()
  set(${out} "${keys}" PARENT_SCOPE)
endfunction()

function(lx_permission_cpp_array name keys out)
  list(LENGTH keys count)
  set(text "inline constexpr std::array<std::string_view, ${count}> ${name} = {\n")
  foreach(key IN LISTS keys)
    string(APPEND text "    \"${key}\",\n")
  endforeach()
  string(APPEND text "};\n")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

lx_permission_collect_group_keys(tenantKeys tenant_keys)
lx_permission_collect_group_keys(platformKeys platform_keys)
lx_permission_collect_list(change_keys catalogue changeKeys)
lx_permission_collect_list(workspace_keys catalogue platformWorkspaceKeys)
lx_permission_collect_list(resources catalogue resources)

lx_permission_cpp_array(kTenantKeys "${tenant_keys}" tenant_text)
lx_permission_cpp_array(kPlatformKeys "${platform_keys}" platform_text)
lx_permission_cpp_array(kCatalogueChangeKeys "${change_keys}" change_text)
lx_permission_cpp_array(kPlatformWorkspaceKeys "${workspace_keys}" workspace_text)
lx_permission_cpp_array(kCatalogueResources "${resources}" resources_text)

set(header "// Generated at build time from permissions/catalog.json; edit that file, not this one.
#pragma once

#include <array>
#include <string_view>

namespace lx::auth::catalog {

// The catalogue itself, read once for the grant rules.
inline constexpr std::string_view kText = R\"lxcatalog(${catalog})lxcatalog\";

${tenant_text}
${platform_text}
${change_text}
${workspace_text}
${resources_text}
}  // namespace lx::auth::catalog
")

# Rewritten only when the text changes, so nothing recompiles without a reason.
if(EXISTS "${LX_PERMISSION_HEADER}")
  file(READ "${LX_PERMISSION_HEADER}" previous)
  if(previous STREQUAL header)
    return()
  endif()
endif()
file(WRITE "${LX_PERMISSION_HEADER}" "${header}")
