# The local stand-in for the maker's API server as a program of its own
# (tests/native/support/server_double is also linked into fernwick_tests).
file(GLOB FW_SERVER_DOUBLE_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/tests/native/support/server_double/*.cpp)
add_executable(fernwick_server_double ${CMAKE_SOURCE_DIR}/tools/server_double/main.cpp ${FW_SERVER_DOUBLE_SOURCES})
target_include_directories(fernwick_server_double PRIVATE ${CMAKE_SOURCE_DIR}/tests/native)
target_link_libraries(fernwick_server_double PRIVATE fernwick_core)

# The accessory models it sells: real GLB files made by a committed script.
set(FW_ACCESSORY_MODELS ${CMAKE_BINARY_DIR}/generated/accessory-models)
set(FW_ACCESSORY_MODELS_STAMP ${CMAKE_BINARY_DIR}/generated/accessory-models.stamp)
fw_node_generator(${FW_ACCESSORY_MODELS_STAMP} ${CMAKE_SOURCE_DIR}/tools/accessorygen/generate.mjs ${FW_ACCESSORY_MODELS}
  "Building the accessory models"
  ${CMAKE_SOURCE_DIR}/web/pages/pets/keyboard/keyboard-config.js)
add_custom_target(fernwick_accessory_models DEPENDS ${FW_ACCESSORY_MODELS_STAMP})
add_dependencies(fernwick_server_double fernwick_accessory_models)
target_compile_definitions(fernwick_server_double PRIVATE FW_ACCESSORY_MODELS_DIR="${FW_ACCESSORY_MODELS}")
