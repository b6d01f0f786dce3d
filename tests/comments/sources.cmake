set(TEST_comments_SOURCES
  tests/run/run_harness.cpp
  tests/comments/templates_test.cpp
  tests/comments/comment_test.cpp
  tests/comments/metadata_test.cpp
)
