# Fuzz targets (the MCP request reader, the storage reader and the API
# envelope reader), built with clang's libFuzzer beside the g++ build when clang
# is installed (scripts/setup installs it) and run by CTest for a bounded time.
find_program(FW_CLANGXX NAMES clang++ clang++-14)
if(FW_CLANGXX)
  set(FW_MCP_FUZZER ${CMAKE_BINARY_DIR}/mcp_request_fuzzer)
  set(FW_MCP_FUZZ_SOURCES
      ${CMAKE_SOURCE_DIR}/tests/fuzz/mcp_request_fuzzer.cpp
      ${CMAKE_SOURCE_DIR}/src/mcp/protocol.cpp
      ${CMAKE_SOURCE_DIR}/src/mcp/request_framing.cpp
      ${CMAKE_SOURCE_DIR}/src/core/bounded_json.cpp
      ${CMAKE_SOURCE_DIR}/src/core/posix_io.cpp
      ${CMAKE_SOURCE_DIR}/src/core/file_release.cpp
      ${CMAKE_SOURCE_DIR}/src/storage/json_file.cpp
      ${CMAKE_SOURCE_DIR}/src/api/envelope.cpp)
  add_custom_command(
    OUTPUT ${FW_MCP_FUZZER}
    COMMAND ${FW_CLANGXX} -std=c++2b -O1 -g -fsanitize=fuzzer,address,undefined "-DFW_VERSION=\"${PROJECT_VERSION}\""
            -fno-sanitize-recover=undefined -include ${CMAKE_SOURCE_DIR}/tests/fuzz/expected_shim.h -I${CMAKE_SOURCE_DIR}/src ${FW_MCP_FUZZ_SOURCES} -lsodium -o ${FW_MCP_FUZZER}
    DEPENDS ${FW_MCP_FUZZ_SOURCES} ${CMAKE_SOURCE_DIR}/src/mcp/protocol.h ${CMAKE_SOURCE_DIR}/src/mcp/request_framing.h
            ${CMAKE_SOURCE_DIR}/src/core/json.h ${CMAKE_SOURCE_DIR}/src/core/bounded_json.h
            ${CMAKE_SOURCE_DIR}/src/storage/json_file.h ${CMAKE_SOURCE_DIR}/src/api/envelope.h
            ${CMAKE_SOURCE_DIR}/tests/fuzz/expected_shim.h
    COMMENT "Building the MCP request fuzzer with libFuzzer"
    VERBATIM)
  add_custom_target(fuzzers ALL DEPENDS ${FW_MCP_FUZZER})
  enable_testing()
  add_test(NAME McpRequestFuzz
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/fuzz/run-fuzzer.sh ${FW_MCP_FUZZER}
                   ${CMAKE_SOURCE_DIR}/tests/fuzz/mcp_request_seeds 20 ${CMAKE_SOURCE_DIR}/tests/fuzz/mcp_request.dict)
  set_tests_properties(McpRequestFuzz PROPERTIES TIMEOUT 120)
else()
  message(STATUS "clang++ not found: the fuzz targets are not built")
endif()
