// (vocabulary/codes.h)
// The program's version, its fixed buffer sizes, and the codes that end a
// run or report a failed step of one file.
#ifndef PIXVET_VOCABULARY_CODES_H_
#define PIXVET_VOCABULARY_CODES_H_

#include "platform/target.h"

const char* const VersionText = "1.20";
const char* const VersionSuffix = "";

const Int DiskBufferSize = 4096;
const Int CommentBufferSize = 4096;
const Int TemplateSize = 2048;
const Int HeldDirectoryMax = 4096;  // start_directory as held: any directory the host can name

// Exit codes that end a run, besides GOOD_ERRLEV and FAIL_ERRLEV.
enum ExitCode : Int {
  ExitUsage = 99,  // fewer than two arguments, or -C or -F missing
  ExitCloseFailed = 100,
  ExitBadParameter = 101,
  ExitNoConfiguration = 102,
  ExitNoMemory = 110,
  ExitLogFile = 111,
  ExitListFile = 121,
  ExitBadGifMinimum = 121,
  ExitBadJpegMinimum = 122,
  ExitBadBmpMinimum = 123,
  ExitBadPngMinimum = 124,
  ExitBadWebpMinimum = 125,
  ExitCommentLog = 161,
  ExitTemplateFile = 162,
};

// Results of per-file steps; reported, never an exit code.
enum StepFailure : Int {
  SpecFileNotOpened = 120,
  DescriptionBackupFailed = 130,
  DescriptionOpenFailed = 131,
  DescriptionWriteFailed = 132,  // the rewrite failed; the old file stays
  DescriptionReadOnly = 133,     // the description file is read-only and stays as it is
  CommentBackupFailed = 160,
  CommentOpenFailed = 163,
  CommentWriteFailed = 164,  // the new graphic could not be written; the old one stays
};

#endif  // PIXVET_VOCABULARY_CODES_H_
