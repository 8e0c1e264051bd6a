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

# The catalogue's covers: pictures painted from the models, cursor files and cat
# designs the double sells (it writes them out, tools/coverart paints them).
set(FW_STORE_COVERS ${CMAKE_BINARY_DIR}/generated/store-covers)
set(FW_STORE_COVER_SOURCES ${CMAKE_BINARY_DIR}/generated/store-cover-sources)
set(FW_STORE_COVERS_STAMP ${CMAKE_BINARY_DIR}/generated/store-covers.stamp)
# The cat templates' covers are painted by the pet engine itself.
file(GLOB_RECURSE FW_COVER_ENGINE_FILES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/web/pages/pets/*.js ${CMAKE_SOURCE_DIR}/web/utils/*.js
  ${CMAKE_SOURCE_DIR}/web/shared/*.js ${CMAKE_SOURCE_DIR}/web/bridge/*.js)
add_custom_command(
  OUTPUT ${FW_STORE_COVERS_STAMP}
  COMMAND fernwick_server_double --write-cover-sources ${FW_STORE_COVER_SOURCES}
  COMMAND ${FW_NODE} ${CMAKE_SOURCE_DIR}/tools/coverart/generate.mjs ${FW_STORE_COVER_SOURCES} ${FW_STORE_COVERS}
  COMMAND ${CMAKE_COMMAND} -E touch ${FW_STORE_COVERS_STAMP}
  DEPENDS fernwick_server_double ${CMAKE_SOURCE_DIR}/tools/coverart/generate.mjs
          ${CMAKE_SOURCE_DIR}/tools/coverart/cat-cover.mjs ${CMAKE_SOURCE_DIR}/tools/coverart/soft-canvas.mjs
          ${CMAKE_SOURCE_DIR}/web/renderers/widgets/apng.js ${FW_COVER_ENGINE_FILES}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  COMMENT "Painting the store covers"
  VERBATIM)
add_custom_target(fernwick_store_covers ALL DEPENDS ${FW_STORE_COVERS_STAMP})
target_compile_definitions(fernwick_server_double PRIVATE FW_STORE_COVERS_DIR="${FW_STORE_COVERS}")
