lx_service_module(
  SOURCES
    account_change_store.cpp
    account_settings_store.cpp
    account_view_store.cpp
    agent_store.cpp
    attribute_store.cpp
    callback_outbox_store.cpp
    catalog_store.cpp
    catalogue_platform_store.cpp
    channel_account_store.cpp
    connection_pool.cpp
    data_dir.cpp
    dictionary_store.cpp
    game_account_store.cpp
    idempotency_store.cpp
    job_lease_store.cpp
    listing_store.cpp
    json_list.cpp
    list_sql.cpp
    login_record_store.cpp
    membership_store.cpp
    migrations.cpp
    operation_log_store.cpp
    picture_store.cpp
    organization_store.cpp
    platform_profile_store.cpp
    platform_settings_store.cpp
    platform_store.cpp
    platform_task_store.cpp
    postgres_database.cpp
    postgres_sql.cpp
    profile_store.cpp
    sealed_body_id_store.cpp
    sign_in_failure_store.cpp
    session_store.cpp
    sql_text.cpp
    sqlite_database.cpp
    tenant_store.cpp
    user_store.cpp)

# The schema migrations, one file each (migrations/NNNN_name.sql), embedded as text at build
# time; a new file is picked up by the glob (CMake re-runs when the folder changes).
file(GLOB lx_migration_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/migrations/*.sql
     ${CMAKE_CURRENT_LIST_DIR}/migrations/postgresql/*.sql)
set(lx_migration_source ${CMAKE_CURRENT_BINARY_DIR}/generated/store/migration_texts.cpp)
add_custom_command(
  OUTPUT ${lx_migration_source}
  COMMAND ${CMAKE_COMMAND} -DSQL_DIR=${CMAKE_CURRENT_LIST_DIR}/migrations
          -DOUTPUT=${lx_migration_source} -P ${CMAKE_CURRENT_LIST_DIR}/embed_migrations.cmake
  DEPENDS ${lx_migration_files} ${CMAKE_CURRENT_LIST_DIR}/embed_migrations.cmake
  COMMENT "Embedding the schema migrations"
  VERBATIM)
target_sources(lx_service_core PRIVATE ${lx_migration_source})
