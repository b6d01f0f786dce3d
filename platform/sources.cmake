# What every system shares, the system calls of each (the POSIX form, or
# the Windows form for pixvet2.exe), and each program's own target.
set(PLATFORM_SHARED_SOURCES
  platform/names.cpp
  platform/paths.cpp
  platform/search_results.cpp
  platform/streams.cpp
  platform/forms.cpp
  platform/process.cpp
  platform/faults.cpp
)
set(PLATFORM_HOST_SOURCES
  ${PLATFORM_SHARED_SOURCES}
  platform/posix/file_posix.cpp
  platform/posix/identity_posix.cpp
  platform/posix/share_posix.cpp
  platform/posix/path_posix.cpp
  platform/posix/search_posix.cpp
  platform/posix/process_posix.cpp
)
# pixvet2.exe: the same over the Win32 API.
set(PLATFORM_WIN32_SOURCES
  ${PLATFORM_SHARED_SOURCES}
  platform/win32/file_win32.cpp
  platform/win32/path_win32.cpp
  platform/win32/search_win32.cpp
  platform/win32/process_win32.cpp
)
if(WIN32)
  set(PLATFORM_HOST_SOURCES ${PLATFORM_WIN32_SOURCES})
endif()
set(PLATFORM_OS2_SOURCES
  platform/os2/memory_os2.cpp
  platform/os2/timing_os2.cpp
)
# pixvet's timing is in PC_DOS_SOURCES (platform/dos/pc_sources.cmake).
set(PLATFORM_DOS_SOURCES
  platform/dos/memory_dos.cpp
)
