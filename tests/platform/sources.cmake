# Tests of the platform layer, run against real files in scratch directories.
set(TEST_platform_SOURCES
  tests/platform/file_state.cpp
  tests/platform/fault_posix_test.cpp
  tests/platform/streams_test.cpp
  tests/platform/share_posix_test.cpp
  tests/platform/path_posix_test.cpp
  tests/platform/names_test.cpp
  tests/platform/search_posix_test.cpp
  tests/platform/process_posix_test.cpp
)
if(WIN32)  # the streams and names, shared by every system; the rest tests the POSIX form
  set(TEST_platform_SOURCES
    tests/platform/streams_test.cpp
    tests/platform/names_test.cpp
  )
endif()
