# The Windows program's version resource and application manifest, configured from the project's
# version and compiled with MinGW-w64's windres (CMAKE_RC_COMPILER, from the toolchain file).
# Included by the top-level CMakeLists.txt after the effrad target; only Windows builds compile
# the resources, but every build configures them, so that the version test can read them.
set(EFFRAD_WINDOWS_MANIFEST ${PROJECT_BINARY_DIR}/effrad.exe.manifest)
configure_file(${CMAKE_CURRENT_LIST_DIR}/effrad.exe.manifest.in ${EFFRAD_WINDOWS_MANIFEST} @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/effrad.rc.in ${PROJECT_BINARY_DIR}/effrad.rc @ONLY)
if(WIN32)
  enable_language(RC)
  target_sources(effrad PRIVATE ${PROJECT_BINARY_DIR}/effrad.rc)
  # windres reads the manifest when it compiles the resource script.
  set_property(SOURCE ${PROJECT_BINARY_DIR}/effrad.rc APPEND PROPERTY OBJECT_DEPENDS
               ${EFFRAD_WINDOWS_MANIFEST})
endif()
