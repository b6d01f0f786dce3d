# The PC services of the 16-bit build: environment, pause and beep.
set(PC_DOS_SOURCES
  platform/dos/timing_dos.cpp
  platform/posix/pc_host.cpp
)
