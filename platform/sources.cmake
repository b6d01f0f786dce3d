# The host stand-in under both forms, and each program's own form.
set(PLATFORM_HOST_SOURCES
  platform/names.cpp
  platform/streams.cpp
  platform/host/share_host.cpp
  platform/host/path_host.cpp
  platform/host/search_host.cpp
  platform/host/process_host.cpp
  platform/host/forms_host.cpp
  platform/host/fault_host.cpp
)
set(PLATFORM_OS2_SOURCES
  platform/os2/memory_os2.cpp
  platform/os2/timing_os2.cpp
)
# pixvet's timing is in PC_DOS_SOURCES (platform/dos/pc_sources.cmake).
set(PLATFORM_DOS_SOURCES
  platform/dos/memory_dos.cpp
)
