# Tests of the platform layer, run against real files in scratch directories.
set(TEST_platform_SOURCES
  tests/platform/file_state.cpp
  tests/platform/fault_host_test.cpp
  tests/platform/stream_host_test.cpp
  tests/platform/share_host_test.cpp
  tests/platform/path_host_test.cpp
  tests/platform/names_test.cpp
  tests/platform/search_host_test.cpp
  tests/platform/process_host_test.cpp
)
if(WIN32)  # the streams and names, shared by every system; the rest tests the Linux stand-in
  set(TEST_platform_SOURCES
    tests/platform/stream_host_test.cpp
    tests/platform/names_test.cpp
  )
endif()
