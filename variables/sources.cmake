# @-variable expansion, beside the formats: it knows the record, nothing of the run.
set(VARIABLES_SOURCES
  variables/expand.cpp
)
