# The host stand-in under both forms, and each program's own form.
set(PLATFORM_HOST_SOURCES
  platform/host/stub_host.cpp
)
set(PLATFORM_OS2_SOURCES
)
set(PLATFORM_DOS_SOURCES
)
