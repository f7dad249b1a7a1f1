# Cross build for ARM64 Linux with Debian's cross compiler (g++-aarch64-linux-gnu) and the arm64
# libraries of Debian's multiarch (libncurses-dev:arm64, libvterm-dev:arm64), found where the
# cross compiler looks by itself (/usr/lib/aarch64-linux-gnu):
#   cmake -S . -B build-arm64 --toolchain cmake/aarch64-linux-gnu.cmake
# Every program is linked statically, so that qemu-aarch64 (qemu-user) runs it here without an
# ARM64 root; the tests run through it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

find_program(CMAKE_CXX_COMPILER NAMES aarch64-linux-gnu-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES aarch64-linux-gnu-gcc REQUIRED)
find_program(EFFRAD_QEMU_AARCH64 NAMES qemu-aarch64 qemu-aarch64-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${EFFRAD_QEMU_AARCH64})

# pkg-config reads the arm64 packages' descriptions only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
