set(RUN_SOURCES
  run/run_state.cpp
  run/contexts.cpp
  run/lifecycle.cpp
  run/pipeline.cpp
  run/describe_run.cpp
)
