# The Windows platform: the console API and file handles, cross-built with MinGW-w64
# (cmake/mingw-w64-x86_64.cmake). Its layer is effrad_windows (src/console/windows), above the
# console-API protocol.

effrad_layer(effrad_windows
  src/console/windows/console_key_source.cpp
  src/console/windows/console_output.cpp
  src/console/windows/ending_events.cpp
  src/console/windows/handle_io.cpp
  src/console/windows/platform.cpp
  src/console/windows/standard_streams.cpp
  src/console/windows/utf16.cpp)
# shell32: CommandLineToArgvW.
target_link_libraries(effrad_windows PUBLIC effrad_wincon effrad_console shell32)

set(effrad_platform effrad_windows)
# The toolchain file links every program statically.
set(effrad_static_link_options)
