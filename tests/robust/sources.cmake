set(TEST_robust_SOURCES
  tests/run/run_harness.cpp
  tests/robust/board.cpp
  tests/robust/fault_sweep_test.cpp
)
