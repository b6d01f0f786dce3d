# The file record, its codes, flags and texts: the words every room shares.
set(VOCABULARY_SOURCES
  vocabulary/record.cpp
  vocabulary/messages.cpp
  vocabulary/files.cpp
)
