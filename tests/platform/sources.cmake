# Tests of the platform layer, run against real files in scratch directories.
set(TEST_platform_SOURCES
  tests/platform/stream_host_test.cpp
)
