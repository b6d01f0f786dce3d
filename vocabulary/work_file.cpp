// (vocabulary/work_file.cpp)
// The work file of the comment and description rewrites. The old file keeps
// its name until the new one is complete on the disk, so a leftover work
// file never holds the only copy of anything.
#include "vocabulary/work_file.h"

#include "vocabulary/messages.h"

namespace {

// The work name stands for the file the stream has open, both asked now:
// a file held open keeps its number even where the volume keeps none.
bool names_work(WorkFile* work, const char* name) {
  FileId now;
  return stream_file_id(work->stream, &work->id) == 0 && path_file_id(name, &now) == 0 &&
         same_file_now(now, work->id);
}

}  // namespace

namespace {

// A work name another run holds is let go as soon as its rewrite of one file
// is done, and a run on another node may take it again at once: the waits
// grow from one tick to about a second, some 15 seconds in all, the time a
// locked file's retries get.
const Int FirstWaitTicks = 1;
const Int LongestWaitTicks = 18;
const Int WaitBoundTicks = 273;
// Tries of a free name whose open failed, before the failure is the step's.
const Int QuickRetries = 8;

enum class NameState : Int {
  Free,   // no file has the name, or a leftover was removed
  Held,   // a live run holds it
  Stays,  // a leftover that could not be removed
};

NameState clear_once(const char* name, const char* beside) {
  FileId there;
  if (path_file_id(name, &there) != 0) return NameState::Free;
  // A run that is rewriting holds its work file from creation to the end;
  // one that nobody holds was left by a run that was stopped.
  Stream* probe = open_shared(name, "rb", DenyReadWrite);
  if (probe == nullptr) {
    return path_file_id(name, &there) == 0 ? NameState::Held : NameState::Free;
  }
  WorkFile leftover;
  leftover.stream = probe;
  if (stream_file_id(probe, &leftover.id) != 0) {
    stream_close(probe);
    return NameState::Stays;
  }
  // A run that has just made the file and not yet locked it lets go of it
  // again when it meets the probe: then the name is gone or another's, and
  // nothing was left by anyone.
  if (!names_work(&leftover, name)) {
    stream_close(probe);
    return NameState::Held;
  }
  if (drop_work_file(&leftover, name) != 0) return NameState::Stays;
  error_report(Severity::Warning, "Removed work file '%.*s%s' left by an interrupted run",
               int(directory_part_length(beside)), beside, name);
  return NameState::Free;
}

}  // namespace

Int take_work_file(WorkFile* work, const char* name, const char* mode, const char* beside) {
  work->stream = nullptr;
  Int waited = 0;
  Int wait = FirstWaitTicks;
  Int races = 0;
  for (;;) {
    NameState state = clear_once(name, beside);
    if (state == NameState::Stays) return WorkNameTaken;
    if (state == NameState::Free) {
      if (open_work_file(work, name, mode) == 0) return 0;
      // Unless another run has taken the name since, waiting brings nothing;
      // but a run that took it and was done with it before this look leaves
      // no trace but the failed open, so a few more tries come at once.
      FileId there;
      if (path_file_id(name, &there) != 0) {
        if (++races > QuickRetries) return WorkNotOpened;
        continue;
      }
    }
    if (waited >= WaitBoundTicks) {
      return state == NameState::Held ? WorkNameTaken : WorkNotOpened;
    }
    Int step = wait < WaitBoundTicks - waited ? wait : Int(WaitBoundTicks - waited);
    wait_ticks(step);
    waited = Int(waited + step);
    wait = wait * 2 < LongestWaitTicks ? Int(wait * 2) : LongestWaitTicks;
  }
}

Int open_work_file(WorkFile* work, const char* name, const char* mode) {
  work->stream = open_shared(name, mode, DenyReadWrite);
  if (work->stream == nullptr) return -1;
  if (stream_file_id(work->stream, &work->id) != 0) {
    stream_close(work->stream);
    work->stream = nullptr;
    // Made, but of no use without its identity: it must not stay for a
    // board to list.
    delete_file(name);
    return -1;
  }
  return 0;
}

Int finish_work_file(WorkFile* work, const char* name, const char* target, Stream* held) {
  if (stream_error(work->stream) != 0) return -1;
  // Held open, the file cannot have given its identity to another since;
  // the name may have been taken over all the same.
  if (!names_work(work, name)) return -1;
  return (replace_file(name, target, held) == 0) ? Int(0) : Int(-1);
}

Int drop_work_file(WorkFile* work, const char* name) {
  // Deleted while still held: closed first, its number could go to a file
  // another run makes under the name at once, and the check would pass for
  // that file.
  Int code = 0;
  if (names_work(work, name) && delete_file(name) != 0) code = -1;
  if (work->stream != nullptr) stream_close(work->stream);
  work->stream = nullptr;
  return code;
}
