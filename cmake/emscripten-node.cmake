# The program as a Node command (build-wasm/effrad.js): one file with the WebAssembly inside it
# (SINGLE_FILE: Node then needs no flag to load it, no fetch of a separate .wasm), the host's files
# and standard streams used directly (NODERAWFS: `--table FILE` reads the file named), the exit
# status passed on. The unit tests are linked the same way and run under Node.
#   cmake -S . -B build-wasm --toolchain cmake/emscripten-node.cmake
#   node build-wasm/effrad.js 20 10 0.5 45 25 0.95
include(${CMAKE_CURRENT_LIST_DIR}/emscripten.cmake)

set(CMAKE_EXE_LINKER_FLAGS_INIT "${CMAKE_EXE_LINKER_FLAGS_INIT} \
    -sENVIRONMENT=node -sSINGLE_FILE=1 -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1")
