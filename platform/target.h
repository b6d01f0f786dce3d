// (platform/target.h)
// The one place that chooses between the two programs' definitions.
#ifndef PIXVET_PLATFORM_TARGET_H_
#define PIXVET_PLATFORM_TARGET_H_

#if defined(PIXVET_TARGET_OS2)
#include "platform/os2/target_os2.h"
#elif defined(PIXVET_TARGET_DOS)
#include "platform/dos/target_dos.h"
#else
#error "define PIXVET_TARGET_OS2 or PIXVET_TARGET_DOS"
#endif

#endif  // PIXVET_PLATFORM_TARGET_H_
