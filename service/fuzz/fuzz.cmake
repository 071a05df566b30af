# The sanitizer build: a separate build directory (scripts/sanitize.sh) in which the service and
# its tests are built with AddressSanitizer and UndefinedBehaviorSanitizer, and, with clang, the
# libFuzzer targets below.
option(LX_SANITIZE "Build the service with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(NOT LX_SANITIZE)
  return()
endif()

set(lx_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=undefined
  -fno-omit-frame-pointer)
set(lx_fuzzing OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(lx_fuzzing ON)
endif()
target_compile_options(lx_service_core PUBLIC ${lx_sanitizers}
  $<$<BOOL:${lx_fuzzing}>:-fsanitize=fuzzer-no-link>)
target_link_options(lx_service_core PUBLIC -fsanitize=address,undefined)

if(lx_fuzzing)
  # One target per entry point that reads outside input; each has a seed corpus of its own.
  foreach(name query_string json_body money jwe_opener)
    add_executable(lx-fuzz-${name} EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/${name}_fuzz.cpp)
    target_link_libraries(lx-fuzz-${name} PRIVATE lx_service_core)
    target_link_options(lx-fuzz-${name} PRIVATE -fsanitize=fuzzer)
  endforeach()
endif()
