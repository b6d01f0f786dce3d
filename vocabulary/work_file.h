// (vocabulary/work_file.h)
// The work file beside a file being rewritten: a leftover of an interrupted
// run cleared away, the new file written under the work name and put in the
// old one's place in one step, or dropped.
#ifndef PIXVET_VOCABULARY_WORK_FILE_H_
#define PIXVET_VOCABULARY_WORK_FILE_H_

#include "platform/platform.h"

struct WorkFile {
  Stream* stream;  // open, and so locked, from its creation to its end
  FileId id;       // the file the stream holds, as last asked
};

// What take_work_file could not do.
const Int WorkNameTaken = -1;  // another run held the name past the wait, or a leftover stays
const Int WorkNotOpened = -2;  // the name was free, and the open failed

// Takes the work file name in the current directory and opens it anew in
// mode ("wb", "w+b" or "wt"), denying others all access. A leftover that no run
// holds is removed (a WARNING names it, in the directory of beside); a name
// another run holds is waited for, from one tick growing to about a second,
// some 15 seconds in all. 0, or one of the two failures with nothing open.
Int take_work_file(WorkFile* work, const char* name, const char* mode, const char* beside);

// Opens a new work file name in mode, denying others all access; 0, or -1
// with nothing open and nothing made.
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
