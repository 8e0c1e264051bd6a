# The embedded asset table: fernwick_assetgen turns web/ and the page
# libraries in node_modules into a generated source linked into
# fernwick_core. Any change under web/ (a file added, removed or edited)
# regenerates it.

add_executable(fernwick_assetgen
  ${CMAKE_SOURCE_DIR}/tools/assetgen/main.cpp
  ${CMAKE_SOURCE_DIR}/src/app/assets/asset_index.cpp
  ${CMAKE_SOURCE_DIR}/src/app/assets/page_build.cpp
  ${CMAKE_SOURCE_DIR}/src/app/assets/content_policy.cpp)
target_include_directories(fernwick_assetgen PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(fernwick_assetgen PRIVATE PkgConfig::BROTLI PkgConfig::SODIUM nlohmann_json::nlohmann_json Threads::Threads)

file(GLOB_RECURSE FW_WEB_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*)
list(FILTER FW_WEB_FILES EXCLUDE REGEX "/web/vendor/")

set(FW_NODE_MODULES ${CMAKE_SOURCE_DIR}/node_modules)
set(FW_VENDOR_INPUTS
  three/package.json three/build/three.min.js three/examples/js/loaders/GLTFLoader.js
  three-r187/package.json three-r187/build/three.module.js three-r187/build/three.core.js
  matter-js/package.json matter-js/build/matter.min.js
  zod/package.json zod/index.js zod-to-json-schema/package.json zod-to-json-schema/dist/esm/index.js)
set(FW_VENDOR_DEPENDS ${CMAKE_SOURCE_DIR}/package-lock.json)
foreach(input ${FW_VENDOR_INPUTS})
  if(EXISTS ${FW_NODE_MODULES}/${input})
    list(APPEND FW_VENDOR_DEPENDS ${FW_NODE_MODULES}/${input})
  endif()
endforeach()
if(EXISTS ${FW_NODE_MODULES}/.package-lock.json)
  list(APPEND FW_VENDOR_DEPENDS ${FW_NODE_MODULES}/.package-lock.json)
endif()

# Front-end files made by the build, laid out like web/: the cat's sound
# clips, synthesised by a committed script.
set(FW_WEB_EXTRA ${CMAKE_BINARY_DIR}/generated/web-extra)
set(FW_CAT_SOUNDS_STAMP ${CMAKE_BINARY_DIR}/generated/cat-sounds.stamp)
fw_node_generator(${FW_CAT_SOUNDS_STAMP} ${CMAKE_SOURCE_DIR}/tools/catsounds/generate.mjs ${FW_WEB_EXTRA}
  "Synthesising the cat sound clips")

# The pictures of the built-in cursor widgets, painted by a committed script.
set(FW_WIDGET_ART_STAMP ${CMAKE_BINARY_DIR}/generated/widget-art.stamp)
fw_node_generator(${FW_WIDGET_ART_STAMP} ${CMAKE_SOURCE_DIR}/tools/widgetart/generate.mjs ${FW_WEB_EXTRA}
  "Painting the cursor widget pictures"
  ${CMAKE_SOURCE_DIR}/web/renderers/widgets/apng.js)

# The winter scene's fir, sleigh and crystal picture, built with three.js by a
# committed script.
set(FW_WINTER_ART_STAMP ${CMAKE_BINARY_DIR}/generated/winter-art.stamp)
fw_node_generator(${FW_WINTER_ART_STAMP} ${CMAKE_SOURCE_DIR}/tools/winterart/generate.mjs ${FW_WEB_EXTRA}
  "Building the winter scene's art"
  ${CMAKE_SOURCE_DIR}/web/pages/desktop-skin/christmas-snow/toy-shop.js
  ${CMAKE_SOURCE_DIR}/web/renderers/widgets/apng.js
  ${FW_NODE_MODULES}/three-r187/build/three.core.js)

# The pet page's module graph bundled into one asset (the page then loads
# with one request instead of one per module); the source modules stay in
# the table as they are.
set(FW_PAGE_BUNDLES_STAMP ${CMAKE_BINARY_DIR}/generated/page-bundles.stamp)
set(FW_WEB_SCRIPTS ${FW_WEB_FILES})
list(FILTER FW_WEB_SCRIPTS INCLUDE REGEX "\\.m?js$")
fw_node_generator(${FW_PAGE_BUNDLES_STAMP} ${CMAKE_SOURCE_DIR}/tools/pagebundle/build.mjs ${FW_WEB_EXTRA}
  "Bundling the pet page's modules"
  ${FW_WEB_SCRIPTS} ${FW_NODE_MODULES}/esbuild/package.json)

set(FW_ASSETS_CPP ${CMAKE_BINARY_DIR}/generated/embedded_assets.cpp)
set(FW_ASSETS_BIN ${CMAKE_BINARY_DIR}/generated/embedded_assets.bin)
add_custom_command(
  OUTPUT ${FW_ASSETS_CPP} ${FW_ASSETS_BIN}
  COMMAND fernwick_assetgen --web ${CMAKE_SOURCE_DIR}/web --node-modules ${FW_NODE_MODULES}
          --out-cpp ${FW_ASSETS_CPP} --out-bin ${FW_ASSETS_BIN}
          --cache ${CMAKE_BINARY_DIR}/generated/asset-cache --write-vendor ${CMAKE_SOURCE_DIR}/web/vendor
          --extra ${FW_WEB_EXTRA}
  DEPENDS fernwick_assetgen ${FW_WEB_FILES} ${FW_VENDOR_DEPENDS} ${FW_CAT_SOUNDS_STAMP} ${FW_WIDGET_ART_STAMP}
          ${FW_WINTER_ART_STAMP} ${FW_PAGE_BUNDLES_STAMP}
  COMMENT "Building the embedded asset table"
  VERBATIM)
set_source_files_properties(${FW_ASSETS_CPP} PROPERTIES GENERATED TRUE OBJECT_DEPENDS ${FW_ASSETS_BIN})
target_sources(fernwick_core PRIVATE ${FW_ASSETS_CPP})

# A loopback server of the same table with the same rules, for the browser
# tests: fernwick_page_server [--port N] prints "listening on http://127.0.0.1:N".
add_executable(fernwick_page_server ${CMAKE_SOURCE_DIR}/tools/page_server/main.cpp)
target_link_libraries(fernwick_page_server PRIVATE fernwick_core)
