// (tests/robust/fault_sweep_test.cpp)
// Whole runs in-process in which one file operation fails, for every
// operation a clean run makes (a sample of them unless PIXVET_FULL_SWEEP=1):
// after each, the board keeps the promise of board.h and the failure is told.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/robust/board.h"
#include "tests/run/run_harness.h"
#include "tests/support/fake_timing.h"
#include "tests/support/file_faults.h"
#include "tests/support/temp_dir.h"

namespace {

const long PointsPerError = 200;  // a sweep's sample in each build, for each error
const std::size_t ShownFailures = 6;

const char* operation_text(FileOperation operation) {
  static const char* const texts[] = {"Open",   "Read",       "Write",    "Flush",
                                      "Sync",   "Close",      "Rename",   "Replace",
                                      "Delete", "SetSize",    "SetStamp", "ChangeDirectory",
                                      "Search", "CopyRights", "Truncate"};
  return texts[int(operation)];
}

// The ERROR and WARNING lines of a console.
std::string told(const std::string& console) {
  std::string out;
  std::size_t at = 0;
  while (at < console.size()) {
    std::size_t end = console.find('\n', at);
    if (end == std::string::npos) end = console.size();
    std::string line = console.substr(at, end - at);
    if (line.rfind("   ERROR: ", 0) == 0 || line.rfind("   WARNING: ", 0) == 0) {
      out += "  " + line + "\n";
    }
    at = end + 1;
  }
  return out.empty() ? "  (nothing)\n" : out;
}

struct BoardRun {
  RunResult result;
  Snapshot after;
  long calls = 0;
  bool fired = false;
  FileOperation failed = FileOperation::Open;
};

// One run of config on a fresh board, call `fail` failing with error
// (0: none).
BoardRun run_board(const BoardConfig& config, long fail, int error) {
  TempDir dir;
  put_snapshot(dir.path(), board_files(config));
  FakeTiming timing;
  BoardRun run;
  {
    ScopedDirectory here(dir.path());
    FaultPlan plan;
    if (fail > 0) plan.fail_call(fail, Int(error));
    run.result = run_in_process(board_args(config));
    run.calls = plan.calls();
    run.fired = plan.fired();
    run.failed = plan.failed_operation();
  }
  run.after = take_snapshot(dir.path());
  return run;
}

class WholeRunFaults : public ::testing::TestWithParam<BoardConfig> {};

TEST_P(WholeRunFaults, EachFailedCallKeepsTheBoardAndIsTold) {
  const BoardConfig& config = GetParam();
  const BoardRun clean = run_board(config, 0, 0);
  Reference ref;
  ref.before = board_files(config);
  ref.clean = clean.after;
  for (const BoardConfig& variant : step_variants(config)) {
    ref.steps.push_back(run_board(variant, 0, 0).after);
  }
  // The sweep means something only if the clean run does its work.
  for (const std::string& path : paths_changed_by(config)) {
    auto it = ref.clean.find(path);
    EXPECT_TRUE(it == ref.clean.end() || it->second != ref.before.at(path))
        << path << " is not changed by a clean run";
  }
  EXPECT_TRUE(check_promise(ref, ref.clean, clean.result.console, true, clean.result.code,
                            clean.result.code, clean.result.console)
                  .broken.empty());
  ASSERT_GT(clean.calls, 20) << clean.result.console;

  for (int error : {EIO, ENOSPC}) {
    SCOPED_TRACE(error == EIO ? "EIO" : "ENOSPC");
    const std::vector<long> points = sweep_points(clean.calls, PointsPerError);
    std::vector<std::string> failures;
    long broken_points = 0;
    for (long n : points) {
      BoardRun run = run_board(config, n, error);
      EXPECT_TRUE(run.fired) << "call " << n << " of " << clean.calls << " never came";
      Verdict v = check_promise(ref, run.after, run.result.console, true, run.result.code,
                                clean.result.code, clean.result.console);
      if (v.broken.empty()) continue;
      ++broken_points;
      if (failures.size() < ShownFailures) {
        failures.push_back("call " + std::to_string(n) + " (" + operation_text(run.failed) +
                           "), exit code " + std::to_string(run.result.code) + ":\n" +
                           joined(v.broken) + "  told:\n" + told(run.result.console));
      }
    }
    EXPECT_EQ(0, broken_points) << broken_points << " of " << points.size() << " failed calls (of "
                                << clean.calls << " in a clean run) broke the promise; the first:\n"
                                << joined(failures);
  }
}

INSTANTIATE_TEST_SUITE_P(Configs, WholeRunFaults, ::testing::ValuesIn(board_configs()),
                         [](const ::testing::TestParamInfo<BoardConfig>& info) {
                           return std::string(info.param.what);
                         });

}  // namespace
