// (platform/dos/target_dos.h; target_os2.h is its 32-bit twin)
// What pixvet differs in, and nothing else.
#ifndef PIXVET_PLATFORM_DOS_TARGET_DOS_H_
#define PIXVET_PLATFORM_DOS_TARGET_DOS_H_

#include <cstdint>

typedef std::int16_t Int;  // the program's plain integer
typedef std::uint16_t UInt;
const Int IntBits = 16;

const Int MaxPath = 143;            // a full path, without its terminating zero
const Int ListLineRead = 142;       // one read of a list-file line, line end included
const Int StartDirectoryMax = 128;  // start_directory before its appended separator
const Int RecordNameMax = 14;       // FileRecord::name, without its terminating zero
const Int SearchNameMax = 12;       // SearchRecord::name: 8.3
const Int SplitDriveMax = 2;        // split_path cuts each part to these
const Int SplitDirMax = 129;
const Int SplitNameMax = 8;
const Int SplitExtMax = 4;
const Int DateWordMax = 9;  // the date word of a description entry
const bool EightDotThreeOnly = true;

const char* const ProgramTitle = "PixVet";
const char* const ProgramCommand = "PIXVET";
const char* const BannerFormat =
    "\nPixVet - GIF/JPEG/BMP File Checker - Version %s%s (16-bit DOS)\n";
const char* const LogHeaderFormat =
    "PixVet %s%s Session: %8s %8s "
    "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4"
    " OS: %s\n";

#endif  // PIXVET_PLATFORM_DOS_TARGET_DOS_H_
