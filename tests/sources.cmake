# Test support shared by every test binary, and one binary per folder.
set(TEST_SUPPORT_SOURCES
  tests/support/temp_dir.cpp
  tests/support/bytes.cpp
  tests/support/fake_timing.cpp
  tests/support/console_capture.cpp
  tests/support/image_builders.cpp
  tests/support/file_faults.cpp
  tests/support/log_channel.cpp
  tests/support/json_lines.cpp
)
set(TEST_FOLDERS vocabulary run config formats variables comments describe report platform robust)
foreach(folder IN LISTS TEST_FOLDERS)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/${folder}/sources.cmake)
    include(tests/${folder}/sources.cmake)
  endif()
endforeach()
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/platform/pc_sources.cmake)
  include(tests/platform/pc_sources.cmake)
endif()
