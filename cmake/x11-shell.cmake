# The Qt shell's X11 windows are synchronised with the platform layer's own
# X connection through Qt's xcb connection.
if(TARGET FernWick AND NOT WIN32)
  target_link_libraries(FernWick PRIVATE xcb)
endif()
