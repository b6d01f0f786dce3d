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
  tests/support/webp_data.cpp
  tests/support/bmp_data.cpp
  tests/support/sauce_data.cpp
  tests/support/damage.cpp
  tests/support/file_faults.cpp
  tests/support/log_channel.cpp
  tests/support/json_lines.cpp
)
# The in-memory form of the platform, and the support over it: the same
# helpers, with the scratch folders and the console on its volume.
set(TEST_MEMORY_PLATFORM_SOURCES tests/support/memory_host.cpp)
set(TEST_MEMORY_SUPPORT_SOURCES ${TEST_SUPPORT_SOURCES})
list(TRANSFORM TEST_MEMORY_SUPPORT_SOURCES REPLACE "^tests/support/temp_dir\\.cpp$"
     "tests/support/temp_dir_memory.cpp")
list(TRANSFORM TEST_MEMORY_SUPPORT_SOURCES REPLACE "^tests/support/console_capture\\.cpp$"
     "tests/support/console_capture_memory.cpp")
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
if(NOT WIN32 AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/memory/sources.cmake)
  include(tests/memory/sources.cmake)
endif()
