set(TEST_describe_SOURCES
  tests/describe/describe_test.cpp
)
