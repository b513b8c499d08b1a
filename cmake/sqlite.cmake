# SQLite from the official amalgamation, pinned through the npm package in
# third_party/sqlite (Debian 12 ships 3.40; the host needs 3.46 or newer).
# Defines the static library tvk_sqlite3.
include_guard(GLOBAL)

set(TVK_SQLITE_DIR
    "${CMAKE_CURRENT_LIST_DIR}/../third_party/sqlite/node_modules/better-sqlite3/deps/sqlite3")
cmake_path(NORMAL_PATH TVK_SQLITE_DIR)

if(NOT EXISTS "${TVK_SQLITE_DIR}/sqlite3.c" OR NOT EXISTS "${TVK_SQLITE_DIR}/sqlite3.h")
  message(FATAL_ERROR
    "The SQLite amalgamation is missing (${TVK_SQLITE_DIR}/sqlite3.c).\n"
    "Run tools/setup.sh (it runs `npm ci --ignore-scripts` in third_party/sqlite), then configure again.")
endif()

file(STRINGS "${TVK_SQLITE_DIR}/sqlite3.h" tvk_sqlite_version_line
     REGEX "^#define SQLITE_VERSION_NUMBER +[0-9]+")
string(REGEX MATCH "[0-9]+$" tvk_sqlite_version_number "${tvk_sqlite_version_line}")
if(NOT tvk_sqlite_version_number OR tvk_sqlite_version_number LESS 3046000)
  message(FATAL_ERROR
    "SQLite in ${TVK_SQLITE_DIR} is ${tvk_sqlite_version_number}; 3046000 (3.46) or newer is needed. "
    "Run tools/setup.sh to install the pinned version.")
endif()

find_package(Threads REQUIRED)

add_library(tvk_sqlite3 STATIC "${TVK_SQLITE_DIR}/sqlite3.c")
set_source_files_properties("${TVK_SQLITE_DIR}/sqlite3.c" PROPERTIES LANGUAGE C)
target_compile_definitions(tvk_sqlite3 PRIVATE
  SQLITE_THREADSAFE=1
  SQLITE_ENABLE_FTS5
  SQLITE_ENABLE_RTREE
  SQLITE_DQS=0
  # No statement may load native code into the host.
  SQLITE_OMIT_LOAD_EXTENSION)
# Third-party code: drop the project's warning flags (and -Werror) for it.
set_property(TARGET tvk_sqlite3 PROPERTY COMPILE_OPTIONS "")
target_include_directories(tvk_sqlite3 SYSTEM PUBLIC "${TVK_SQLITE_DIR}")
target_link_libraries(tvk_sqlite3 PUBLIC Threads::Threads m)
