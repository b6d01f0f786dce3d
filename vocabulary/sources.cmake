# The file record, its codes, flags and their texts: the words every room
# shares; and the work file that the comment and description rewrites share.
set(VOCABULARY_SOURCES
  vocabulary/record.cpp
  vocabulary/work_file.cpp
)
