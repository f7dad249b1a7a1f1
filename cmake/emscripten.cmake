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
# WriteError, as on every platform. They are WebAssembly's own exceptions: with Emscripten's
# JavaScript ones every call that may throw goes out to JavaScript and back (an invoke_ wrapper),
# which took a sixth of the table mode's time in a browser. Asyncify (the dialogue's build for the
# page, see scripts/build-web) cannot transform code with WebAssembly's exceptions, so that build
# asks for the JavaScript ones with -DEFFRAD_JS_EXCEPTIONS=ON. SIMD: the pair arithmetic's two
# lanes are one f64x2 register, and loops over bytes may use the 128-bit registers. Bulk memory:
# copies of a variable size are one memory.copy instead of a loop in the C library's memcpy, which
# made the page's table of a million rows about 6 % faster (every engine with WebAssembly's own
# exceptions has it).
if(EFFRAD_JS_EXCEPTIONS)
  set(effrad_exceptions -fexceptions)
else()
  set(effrad_exceptions -fwasm-exceptions)
endif()
set(CMAKE_CXX_FLAGS_INIT "${effrad_exceptions} -msimd128 -mbulk-memory")
string(APPEND CMAKE_CXX_FLAGS_INIT " -include ${CMAKE_CURRENT_LIST_DIR}/emscripten/std_bit_cast.h")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${effrad_exceptions} -mbulk-memory")
