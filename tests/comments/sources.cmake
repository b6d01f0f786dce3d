set(TEST_comments_SOURCES
  tests/comments/expand_test.cpp
  tests/comments/comment_test.cpp
)
