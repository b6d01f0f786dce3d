set(TEST_robust_SOURCES
  tests/run/run_harness.cpp
  tests/robust/board.cpp
  tests/robust/fault_sweep_test.cpp
  tests/robust/kill_sweep_test.cpp
  tests/robust/nodes_test.cpp
  tests/robust/fuzz_seeds_test.cpp
)
# The program the kill sweep ends at each file operation in turn.
set(TEST_robust_KILLABLE_SOURCES
  tests/robust/killable.cpp
)
