// (tests/support/file_faults.h)
// A fault plan for the file operations: counts every call and fails the
// chosen one, as a full disk or a bad sector would.
#ifndef PIXVET_TESTS_SUPPORT_FILE_FAULTS_H_
#define PIXVET_TESTS_SUPPORT_FILE_FAULTS_H_

#include <cerrno>

#include "platform/platform.h"

class FaultPlan : public FileFaults {
 public:
  FaultPlan();   // puts itself in place, failing nothing
  ~FaultPlan();  // puts the previous faults back
  FaultPlan(const FaultPlan&) = delete;
  FaultPlan& operator=(const FaultPlan&) = delete;

  Int before(FileOperation operation) override;

  // Fails call number n (from 1) of every call counted, any operation.
  void fail_call(long n, Int error = EIO);
  // Fails call number n (from 1) of operation only.
  void fail_call_of(FileOperation operation, long n, Int error = EIO);
  // Fails every call of operation from call number n on.
  void fail_from(FileOperation operation, long n, Int error = EIO);

  long calls() const { return calls_; }  // every call so far
  long calls_of(FileOperation operation) const { return counts_[int(operation)]; }
  bool fired() const { return fired_; }  // the planned failure happened
  // The operation of the failed call; meaningful once fired().
  FileOperation failed_operation() const { return failed_; }

 private:
  FileFaults* previous_;
  long calls_ = 0;
  long counts_[FileOperationCount] = {};
  long at_ = 0;           // 0: no planned failure
  bool any_ = true;       // at_ counts every call, not one operation's
  bool onwards_ = false;  // every call from at_ on fails
  FileOperation operation_ = FileOperation::Open;
  Int error_ = EIO;
  bool fired_ = false;
  FileOperation failed_ = FileOperation::Open;
};

// The first write of a stream's bytes fails and so does every delete: a
// rewrite's work file stays behind, as on a disk that went bad mid-way.
class WriteAndDeleteRefused : public FileFaults {
 public:
  WriteAndDeleteRefused() { previous_ = replace_file_faults(this); }
  ~WriteAndDeleteRefused() { replace_file_faults(previous_); }
  WriteAndDeleteRefused(const WriteAndDeleteRefused&) = delete;
  WriteAndDeleteRefused& operator=(const WriteAndDeleteRefused&) = delete;
  Int before(FileOperation operation) override {
    if (operation == FileOperation::Write && ++writes_ == 1) return ENOSPC;
    return operation == FileOperation::Delete ? EIO : 0;
  }

 private:
  int writes_ = 0;
  FileFaults* previous_;
};

#endif  // PIXVET_TESTS_SUPPORT_FILE_FAULTS_H_
