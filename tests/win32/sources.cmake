# Tests of the Windows form of the host layer, run under Wine.
set(TEST_win32_SOURCES
  tests/win32/win32_test.cpp
)
