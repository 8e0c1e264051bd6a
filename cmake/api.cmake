# The production API server: a build setting (the scheme and path prefix are fixed).
set(FW_PROD_API_BASE "https://api.fernwick.app/server-api/c" CACHE STRING "base URL of the production API server")
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/api/environment.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS FW_PROD_API_BASE="${FW_PROD_API_BASE}")
