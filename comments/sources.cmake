set(COMMENTS_SOURCES
  comments/templates.cpp
  comments/comment.cpp
)
