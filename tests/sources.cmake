# Test support shared by every test binary, and one binary per folder.
set(TEST_SUPPORT_SOURCES
  tests/support/temp_dir.cpp
  tests/support/bytes.cpp
  tests/support/fake_timing.cpp
  tests/support/console_capture.cpp
  tests/support/image_builders.cpp
  tests/support/gif_data.cpp
  tests/support/png_data.cpp
  tests/support/metadata_copy.cpp
  tests/support/bmp_data.cpp
  tests/support/sauce_data.cpp
  tests/support/damage.cpp
  tests/support/file_faults.cpp
  tests/support/log_channel.cpp
  tests/support/json_lines.cpp
)
set(TEST_FOLDERS vocabulary run config formats variables comments describe report platform robust)
if(WIN32)
  # Left out of the Windows run, each for what it needs of Linux:
  # robust: the sweeps fork and kill runs. (tests/platform keeps only what
  # is not the POSIX form's own there.)
  list(REMOVE_ITEM TEST_FOLDERS robust)
  # The Windows form's own: sharing, device names, the rewrite's last step.
  list(APPEND TEST_FOLDERS win32)
endif()
foreach(folder IN LISTS TEST_FOLDERS)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/${folder}/sources.cmake)
    include(tests/${folder}/sources.cmake)
  endif()
endforeach()
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/platform/pc_sources.cmake)
  include(tests/platform/pc_sources.cmake)
endif()
