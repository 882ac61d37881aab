# The Windows build of the host's core: the file layer and the recovery copies' locks and folder on
# Win32, the command table, the window commands and decisions, the page bridge with its protocol
# and scheme answers, the embedded page, text helpers and window placement, with their unit tests.
# Built with host/cmake/mingw-w64.cmake and run under wine by scripts/test-host-windows.sh.

# Only nlohmann/json from the build machine's headers: the rest of /usr/include is Linux's own.
set(JSON_INCLUDE "${CMAKE_BINARY_DIR}/json-include")
file(MAKE_DIRECTORY "${JSON_INCLUDE}")
file(CREATE_LINK /usr/include/nlohmann "${JSON_INCLUDE}/nlohmann" SYMBOLIC)

# GoogleTest from Debian's sources, built here for the target.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)

# The built page compiled in as it is: Debian has no Brotli for mingw-w64, so this table is not
# compressed (src/assets/win32/unpack.cpp serves it).
find_program(NODE node REQUIRED)
set(PAGE_TABLE "${CMAKE_BINARY_DIR}/generated/page_files.cpp")
add_custom_target(page_table
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/generated"
  COMMAND ${NODE} "${CMAKE_CURRENT_SOURCE_DIR}/tools/embed_page.mjs" "${PAGE_DIR}" "${PAGE_TABLE}" --stored
  BYPRODUCTS "${PAGE_TABLE}"
  COMMENT "Embedding the page files"
  VERBATIM)

# Static runtime: the tests run under wine without the compiler's DLLs beside them.
add_link_options(-static)

add_library(plotmarch_core STATIC
  src/assets/embedded_files.cpp
  src/assets/win32/unpack.cpp
  "${PAGE_TABLE}"
  src/bridge/page_bridge.cpp
  src/bridge/protocol.cpp
  src/bridge/scheme.cpp
  src/commands/command_table.cpp
  src/commands/files.cpp
  src/commands/text.cpp
  src/commands/win32/file_lock.cpp
  src/commands/win32/files.cpp
  src/commands/win32/os_error.cpp
  src/windows/close_guard.cpp
  src/windows/crash_reload.cpp
  src/windows/many_files.cpp
  src/windows/placement.cpp
  src/windows/recovery.cpp
  src/windows/win32/recovery_folder.cpp
  src/windows/window_commands.cpp)
add_dependencies(plotmarch_core page_table)
target_include_directories(plotmarch_core PUBLIC src src/commands/win32 "${CMAKE_BINARY_DIR}/generated")
target_include_directories(plotmarch_core SYSTEM PUBLIC "${JSON_INCLUDE}")
# The known folders (SHGetKnownFolderPath) and the memory they are given in.
target_link_libraries(plotmarch_core PUBLIC shell32 ole32)

enable_testing()
add_executable(host_core_tests
  tests/bridge_test.cpp
  tests/close_guard_test.cpp
  tests/command_table_test.cpp
  tests/crash_reload_test.cpp
  tests/embedded_files_test.cpp
  tests/many_files_test.cpp
  tests/placement_test.cpp
  tests/recovery_test.cpp
  tests/text_test.cpp
  tests/win32/files_test.cpp
  tests/win32/recovery_folder_test.cpp
  tests/window_commands_test.cpp)
target_link_libraries(host_core_tests PRIVATE plotmarch_core GTest::gtest_main)
# One test: each start of a program under wine costs seconds.
add_test(NAME host_core_tests COMMAND host_core_tests)
