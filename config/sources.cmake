set(CONFIG_SOURCES
  config/settings.cpp
)
