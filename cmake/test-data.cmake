# The files of tests/data as texts compiled into the tests, the fuzz targets and the tools that read
# them: a test program finds them wherever it runs (under Wine, under Node, under an emulator) with
# no path to pass. Editing a file reconfigures.
set(effrad_test_data_dir ${PROJECT_SOURCE_DIR}/tests/data)
foreach(file sensitive_entries.csv worked_examples.csv)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${effrad_test_data_dir}/${file})
endforeach()
file(READ ${effrad_test_data_dir}/sensitive_entries.csv EFFRAD_SENSITIVE_ENTRIES_CSV)
file(READ ${effrad_test_data_dir}/worked_examples.csv EFFRAD_WORKED_EXAMPLES_CSV)
configure_file(${effrad_test_data_dir}/test_data_files.h.in
               ${PROJECT_BINARY_DIR}/test-data/test_data_files.h @ONLY)
if(NOT TARGET effrad_test_data)
  add_library(effrad_test_data INTERFACE)
  target_include_directories(effrad_test_data INTERFACE ${PROJECT_BINARY_DIR}/test-data)
endif()
