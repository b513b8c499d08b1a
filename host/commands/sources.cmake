# The command layer's sources, shared by tvk_commands and the fuzz target
# (which compiles them again with the fuzzer's instrumentation).
set(TVK_COMMANDS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/api_request.cpp
  ${CMAKE_CURRENT_LIST_DIR}/arg_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bodies.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_args.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_layer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/json_reader.cpp
)
