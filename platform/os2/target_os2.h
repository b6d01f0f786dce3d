// (platform/os2/target_os2.h; target_dos.h is its 16-bit twin)
// What pixvet2 differs in, and nothing else.
#ifndef PIXVET_PLATFORM_OS2_TARGET_OS2_H_
#define PIXVET_PLATFORM_OS2_TARGET_OS2_H_

#include <cstdint>

typedef std::int32_t Int;  // the program's plain integer
typedef std::uint32_t UInt;
const Int IntBits = 32;

const Int MaxPath = 259;            // a full path, without its terminating zero
const Int ListLineRead = 258;       // one read of a list-file line, line end included
const Int StartDirectoryMax = 254;  // start_directory before its appended separator
const Int RecordNameMax = 512;      // FileRecord::name, without its terminating zero
const Int SearchNameMax = 255;      // SearchRecord::name
const Int SplitDriveMax = 255;      // split_path cuts each part to these
const Int SplitDirMax = 255;
const Int SplitNameMax = 255;
const Int SplitExtMax = 255;
const Int DateWordMax = 11;  // the date word of a description entry
const bool EightDotThreeOnly = false;

const char* const ProgramTitle = "PixVet/2";
const char* const ProgramCommand = "PIXVET2";
const char* const BannerFormat =
    "\nPixVet/2 - GIF/JPEG/BMP File Checker - Version %s%s (32-bit OS/2)\n";
const char* const LogHeaderFormat =
    "PixVet/2 %s%s Session: %8s %8s "
    "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4"
    " OS: %s\n";

#endif  // PIXVET_PLATFORM_OS2_TARGET_OS2_H_
