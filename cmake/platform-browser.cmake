# The browser platform: the program in a web page, compiled to WebAssembly with Emscripten
# (scripts/build-web, -DEFFRAD_WEB=ON); the page's terminal widget is its terminal. Its layer is
# effrad_browser (src/console/browser), above the VT protocol.

effrad_layer(effrad_browser
  src/console/browser/page_bridge.cpp
  src/console/browser/page_key_source.cpp
  src/console/browser/page_presenter.cpp
  src/console/browser/platform.cpp
  src/console/browser/standard_streams.cpp)
target_link_libraries(effrad_browser PUBLIC effrad_vt effrad_console)

set(effrad_platform effrad_browser)
# Emscripten's programs have nothing to link dynamically.
set(effrad_static_link_options)
