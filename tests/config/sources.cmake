set(TEST_config_SOURCES
  tests/config/settings_test.cpp
)
