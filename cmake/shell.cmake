# The Qt 6 WebEngine shell and the FernWick executable: the Qt backend
# (src/shell/qt, the only code that includes Qt) and the entry point over the
# native core.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Network Quick WebEngineCore WebEngineWidgets WebChannel)

file(GLOB FW_SHELL_QT_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/shell/qt/*.cpp ${CMAKE_SOURCE_DIR}/src/shell/qt/*.h)
add_executable(FernWick ${FW_SHELL_QT_SOURCES} ${CMAKE_SOURCE_DIR}/src/app/main.cpp)
set_target_properties(FernWick PROPERTIES AUTOMOC ON)
target_link_libraries(FernWick PRIVATE fernwick_core
  Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::Quick Qt6::WebEngineCore Qt6::WebEngineWidgets Qt6::WebChannel)
target_compile_definitions(FernWick PRIVATE QT_NO_KEYWORDS)
