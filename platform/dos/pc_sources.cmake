# The PC services of the 16-bit build: environment, pause and beep over them
# (dos/), and the PC of the POSIX form under them.
set(PC_DOS_SOURCES
  platform/dos/timing_dos.cpp
  platform/posix/pc_posix.cpp
)
