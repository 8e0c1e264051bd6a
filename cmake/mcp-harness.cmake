# The pipe-driven endpoint harness used by the workshop end-to-end test and
# the tools/call round-trip benchmark (tests/web/unit/workshop, bench/).
add_executable(fernwick_mcp_harness
  ${CMAKE_SOURCE_DIR}/tests/harness/mcp_harness.cpp
  ${CMAKE_SOURCE_DIR}/tests/native/support/fake_shell.cpp)
target_include_directories(fernwick_mcp_harness PRIVATE ${CMAKE_SOURCE_DIR}/tests/native)
target_link_libraries(fernwick_mcp_harness PRIVATE fernwick_core)
