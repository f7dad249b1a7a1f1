# The POSIX platform: the terminal through termios and terminfo, the standard streams as file
# descriptors. Its layer is effrad_posix (src/console/posix), above the VT protocol.

# The terminal description comes from ncurses' libtinfo (Debian: libncurses-dev).
find_package(PkgConfig REQUIRED)
pkg_check_modules(TINFO tinfo)
if(NOT TINFO_FOUND)
  pkg_check_modules(TINFO REQUIRED ncurses)
endif()

effrad_layer(effrad_posix
  src/console/posix/ending_signals.cpp
  src/console/posix/fd_io.cpp
  src/console/posix/platform.cpp
  src/console/posix/standard_streams.cpp
  src/console/posix/terminal_key_source.cpp
  src/console/posix/terminal_presenter.cpp
  src/console/posix/terminal_session.cpp
  src/console/posix/terminfo.cpp)
# By name, not by the path of the shared library, so that a static link finds the archive.
target_include_directories(effrad_posix PRIVATE ${TINFO_INCLUDE_DIRS})
target_link_directories(effrad_posix PUBLIC ${TINFO_LIBRARY_DIRS})
target_link_libraries(effrad_posix PUBLIC effrad_vt effrad_console ${TINFO_LIBRARIES})

set(effrad_platform effrad_posix)
# Static and still position-independent, so that its addresses are randomised as usual. A cross
# build (ARM64) is linked statically by its toolchain file: -static-pie on top of -static makes a
# program that crashes at its start.
if(CMAKE_CROSSCOMPILING)
  set(effrad_static_link_options)
else()
  set(effrad_static_link_options -static-pie)
endif()
