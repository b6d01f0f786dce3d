set(TEST_comments_SOURCES
  tests/comments/templates_test.cpp
  tests/comments/comment_test.cpp
)
if(NOT WIN32)  # the harness runs the real program in a forked child
  list(APPEND TEST_comments_SOURCES tests/run/run_harness.cpp)
endif()
