set(TEST_vocabulary_SOURCES
  tests/vocabulary/record_test.cpp
  tests/vocabulary/messages_test.cpp
)
