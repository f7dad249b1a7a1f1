# WebAssembly with Debian's Emscripten (package emscripten), the base of every WebAssembly build:
#   cmake -S . -B build-wasm --toolchain cmake/emscripten-node.cmake   (the command-line program)
# A build for another host (a browser page) includes this file and adds its own link options.
#
# Debian's emcc runs its JavaScript tools under the system's Node, which finds their modules (acorn)
# only through NODE_PATH=/usr/share/nodejs; every compile and link here gets it, so nothing needs
# setting by hand. The arithmetic is the software extended one (long double is IEEE quadruple
# precision here), chosen by the sources themselves.
set(EMSCRIPTEN_SYSTEM_PROCESSOR wasm32)
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

set(effrad_node_path_launcher /usr/bin/env NODE_PATH=/usr/share/nodejs)
set(CMAKE_C_COMPILER_LAUNCHER ${effrad_node_path_launcher})
set(CMAKE_CXX_COMPILER_LAUNCHER ${effrad_node_path_launcher})
set(CMAKE_C_LINKER_LAUNCHER ${effrad_node_path_launcher})
set(CMAKE_CXX_LINKER_LAUNCHER ${effrad_node_path_launcher})
set(ENV{NODE_PATH} /usr/share/nodejs)

# What the C++ library lacks, supplied before every source. Exceptions are caught (Emscripten
# leaves that off by default): a failed read or write travels up to main as ReadError or
# WriteError, as on every platform.
set(CMAKE_CXX_FLAGS_INIT "-fexceptions -include ${CMAKE_CURRENT_LIST_DIR}/emscripten/std_bit_cast.h")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions")
