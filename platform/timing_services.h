// (platform/timing_services.h)
// The real clock, pause and beep of the program being built; each form
// defines it once (pixvet2 in platform/os2/, pixvet in platform/dos/).
#ifndef PIXVET_PLATFORM_TIMING_SERVICES_H_
#define PIXVET_PLATFORM_TIMING_SERVICES_H_

#include "platform/platform.h"

// The form's own services, in place until replace_timing swaps them out.
TimingServices* real_timing();

#endif  // PIXVET_PLATFORM_TIMING_SERVICES_H_
