set(DESCRIBE_SOURCES
  describe/describe.cpp
)
