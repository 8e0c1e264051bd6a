# The updater's release key: the base64 text of a minisign public key file.
# Empty keeps the project's embedded release key.
set(FW_RELEASE_PUBLIC_KEY "" CACHE STRING "base64 text of the minisign public key that release installers are signed with")
if(FW_RELEASE_PUBLIC_KEY)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/src/services/update/release_key.cpp
    TARGET_DIRECTORY fernwick_core
    PROPERTIES COMPILE_DEFINITIONS "FW_RELEASE_PUBLIC_KEY=\"${FW_RELEASE_PUBLIC_KEY}\"")
endif()

# The delta package is a gzip stream, read with zlib.
find_package(ZLIB REQUIRED)
target_link_libraries(fernwick_core PUBLIC ZLIB::ZLIB)
