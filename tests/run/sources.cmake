set(TEST_run_SOURCES
  tests/run/run_harness.cpp
  tests/run/lifecycle_test.cpp
  tests/run/pipeline_test.cpp
  tests/run/pipeline_png_test.cpp
  tests/run/contexts_test.cpp
  tests/run/json_log_test.cpp
)
