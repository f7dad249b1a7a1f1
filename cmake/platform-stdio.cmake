# The stdio platform: WebAssembly under Node (cmake/emscripten-node.cmake), with no terminal to
# draw on, only the C library's standard streams and files. Its layer is effrad_stdio
# (src/console/stdio), above the console.

effrad_layer(effrad_stdio src/console/stdio/platform.cpp)
target_link_libraries(effrad_stdio PUBLIC effrad_console)

set(effrad_platform effrad_stdio)
# The toolchain file links the program statically.
set(effrad_static_link_options)
