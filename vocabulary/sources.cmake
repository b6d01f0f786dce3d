# The words every room shares: the file record, its codes, flags and texts;
# how the rooms speak; opening with retries; the work file of the rewrites.
set(VOCABULARY_SOURCES
  vocabulary/record.cpp
  vocabulary/messages.cpp
  vocabulary/files.cpp
  vocabulary/work_file.cpp
)
