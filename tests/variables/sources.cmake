set(TEST_variables_SOURCES
  tests/variables/expand_test.cpp
)
