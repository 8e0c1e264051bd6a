# The local stand-in for the maker's API server as a program of its own
# (tests/native/support/server_double is also linked into fernwick_tests).
file(GLOB FW_SERVER_DOUBLE_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/tests/native/support/server_double/*.cpp)
add_executable(fernwick_server_double ${CMAKE_SOURCE_DIR}/tools/server_double/main.cpp ${FW_SERVER_DOUBLE_SOURCES})
target_include_directories(fernwick_server_double PRIVATE ${CMAKE_SOURCE_DIR}/tests/native)
target_link_libraries(fernwick_server_double PRIVATE fernwick_core)
