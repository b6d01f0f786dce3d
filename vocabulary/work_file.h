// (vocabulary/work_file.h)
// The work file beside a file being rewritten: a leftover of an interrupted
// run cleared away, the new file written under the work name and put in the
// old one's place in one step, or dropped.
#ifndef PIXVET_VOCABULARY_WORK_FILE_H_
#define PIXVET_VOCABULARY_WORK_FILE_H_

#include "platform/platform.h"

struct WorkFile {
  Stream* stream;  // open, and so locked, from its creation to its end
  FileId id;       // which file the work name stood for when it was made
};

// Makes way for the work file name in the current directory. 0 when none is
// there, or when one that no other run holds was removed (a WARNING names
// it, in the directory of beside); -1 when another run holds it or it stays.
Int clear_work_file(const char* name, const char* beside);

// Opens a new work file name in mode ("wb" or "wt"), denying others all
// access; 0, or -1 with nothing open.
Int open_work_file(WorkFile* work, const char* name, const char* mode);

// Puts the work file, written and synced to the disk, in the place of
// target, the file held open by held; 0, or -1 with target as it was. The
// work stream stays open either way, so that no other run takes the name
// meanwhile.
Int finish_work_file(WorkFile* work, const char* name, const char* target, Stream* held);

// Closes the work stream and deletes the work file, unless the name has come
// to stand for another file; 0, or -1 when it is left behind.
Int drop_work_file(WorkFile* work, const char* name);

#endif  // PIXVET_VOCABULARY_WORK_FILE_H_
