set(COMMENTS_SOURCES
  comments/expand.cpp
  comments/comment.cpp
  comments/work_file.cpp
)
