# Tests of the 16-bit build's PC services, with their scripted PC.
set(TEST_PC_SOURCES
  tests/platform/pc_dos_test.cpp
  tests/platform/pc_posix_test.cpp
  tests/support/scripted_pc.cpp
)
