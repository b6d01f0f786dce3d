set(COMMENTS_SOURCES
  comments/expand.cpp
  comments/comment.cpp
)
