# Cross build for 64-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-x86-64-posix), whose long
# double is the x87 80-bit format the computation needs:
#   cmake -S . -B build-windows --toolchain cmake/mingw-w64-x86_64.cmake
# Every program is linked statically, so effrad.exe needs no DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(effrad_mingw x86_64-w64-mingw32)
# The POSIX thread model: GoogleTest's mutexes and std::thread need it.
find_program(CMAKE_CXX_COMPILER NAMES ${effrad_mingw}-g++-posix REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${effrad_mingw}-gcc-posix REQUIRED)
# The program's version resource and manifest (packaging/windows).
find_program(CMAKE_RC_COMPILER NAMES ${effrad_mingw}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${effrad_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
