// (tests/support/file_faults.cpp)
#include "tests/support/file_faults.h"

// Counts file operations as before is called for them, in total and by kind, and returns the
// planned error code when a count matches, otherwise 0. Setting a plan replaces the one before it
// but resets no count, so n includes calls already made: after three calls, fail_call(2) never
// fires.
FaultPlan::FaultPlan() { previous_ = replace_file_faults(this); }

FaultPlan::~FaultPlan() { replace_file_faults(previous_); }

Int FaultPlan::before(FileOperation operation) {
  ++calls_;
  long count = ++counts_[int(operation)];
  if (at_ == 0) return 0;
  bool hit;
  if (any_) {
    hit = onwards_ ? calls_ >= at_ : calls_ == at_;
  } else {
    hit = operation == operation_ && (onwards_ ? count >= at_ : count == at_);
  }
  if (!hit) return 0;
  fired_ = true;
  failed_ = operation;
  return error_;
}

void FaultPlan::fail_call(long n, Int error) {
  at_ = n;
  any_ = true;
  onwards_ = false;
  error_ = error;
}

void FaultPlan::fail_call_of(FileOperation operation, long n, Int error) {
  at_ = n;
  any_ = false;
  onwards_ = false;
  operation_ = operation;
  error_ = error;
}

void FaultPlan::fail_from(FileOperation operation, long n, Int error) {
  at_ = n;
  any_ = false;
  onwards_ = true;
  operation_ = operation;
  error_ = error;
}
