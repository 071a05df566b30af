# Writes the C++ source that holds the schema migrations (store/migrations/NNNN_name.sql) as
# text, oldest first. A file's first line, "-- what it does", is its name in schema_migrations.
# Fails the build when the numbering has a gap or a file is not named NNNN_name.sql.
# Run at build time: cmake -DSQL_DIR=… -DOUTPUT=… -P embed_migrations.cmake
file(GLOB files RELATIVE "${SQL_DIR}" "${SQL_DIR}/*.sql")
list(SORT files)
file(GLOB postgresql_files RELATIVE "${SQL_DIR}/postgresql" "${SQL_DIR}/postgresql/*.sql")
foreach(file IN LISTS postgresql_files)
  if(NOT EXISTS "${SQL_DIR}/${file}")
    message(FATAL_ERROR "migration postgresql/${file}: there is no ${file} it stands in for")
  endif()
endforeach()

set(entries "")
set(expected 1)
foreach(file IN LISTS files)
  if(NOT file MATCHES "^([0-9][0-9][0-9][0-9])_[a-z0-9_]+\\.sql$")
    message(FATAL_ERROR "migration ${file}: name it NNNN_words.sql (four digits, lower case)")
  endif()
  math(EXPR version "${CMAKE_MATCH_1}")
  if(NOT version EQUAL expected)
    message(FATAL_ERROR "migration ${file}: expected number ${expected}; numbers have no gaps")
  endif()
  file(READ "${SQL_DIR}/${file}" sql)
  if(NOT sql MATCHES "^-- ([^\n]+)\n")
    message(FATAL_ERROR "migration ${file}: the first line must be \"-- what it does\"")
  endif()
  set(name "${CMAKE_MATCH_1}")
  string(REPLACE "\\" "\\\\" name "${name}")
  string(REPLACE "\"" "\\\"" name "${name}")
  string(FIND "${sql}" ")lx_sql\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "migration ${file} contains the text delimiter )lx_sql\"")
  endif()
  # PostgreSQL's own text of this migration, where its SQL must differ.
  set(postgresql "")
  if(EXISTS "${SQL_DIR}/postgresql/${file}")
    file(READ "${SQL_DIR}/postgresql/${file}" postgresql_sql)
    string(FIND "${postgresql_sql}" ")lx_sql\"" clash)
    if(NOT clash EQUAL -1)
      message(FATAL_ERROR "migration postgresql/${file} contains the text delimiter )lx_sql\"")
    endif()
    set(postgresql ",\n     R\"lx_sql(${postgresql_sql})lx_sql\"")
  endif()
  string(APPEND entries "    {${version}, \"${name}\",\n     R\"lx_sql(${sql})lx_sql\",\n     \"${file}\"${postgresql}},\n")
  math(EXPR expected "${expected} + 1")
endforeach()

set(source "// Generated at build time from service/store/migrations/*.sql; edit those files (and add new
// ones), not this one.
#include \"store/migrations.h\"

namespace lx::store {

namespace {

constexpr Migration kMigrations[] = {
${entries}};

}  // namespace

std::span<const Migration> serviceMigrations() { return kMigrations; }

}  // namespace lx::store
")

# Rewritten only when the text changes, so nothing recompiles without a reason.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
  if(previous STREQUAL source)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${source}")
