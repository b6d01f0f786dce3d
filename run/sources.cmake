set(RUN_SOURCES
  run/record.cpp
  run/run_state.cpp
  run/lifecycle.cpp
  run/pipeline.cpp
)
