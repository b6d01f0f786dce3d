// (tests/robust/kill_sweep_test.cpp)
// The program killed (SIGKILL) just before each of its file operations in
// turn, a sample of them unless PIXVET_FULL_SWEEP=1; then the real program
// once more on the same board. After the kill every graphic and entry is
// old or new, whole; after the second run no work file is left (and the
// run said so when it removed one) and the board is as a clean run leaves
// the board it found.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "tests/robust/board.h"
#include "tests/support/temp_dir.h"

namespace {

const long PointsPerConfig = 32;  // a config's sample in each build
const int Slices = 4;             // each config's points, shared among this many tests
const std::size_t ShownFailures = 4;
const std::size_t ShownLines = 10;  // of one kill's broken promises

struct Slice {
  const char* config;
  int slice;
};

void PrintTo(const Slice& s, std::ostream* out) { *out << s.config << "/" << s.slice; }

const char* const KillConfigs[] = {"Everything", "CommentInsert", "DescriptionLast", "Delete"};

std::vector<Slice> all_slices() {
  std::vector<Slice> slices;
  for (const char* config : KillConfigs) {
    for (int slice = 0; slice < Slices; ++slice) slices.push_back({config, slice});
  }
  return slices;
}

struct BoardRun {
  ProcessResult result;
  Snapshot after;
};

BoardRun run_on(const Snapshot& board, const BoardConfig& config, const std::string& program,
                const std::vector<std::string>& env = {}) {
  TempDir dir;
  put_snapshot(dir.path(), board);
  BoardRun run;
  run.result = run_program_in(program, board_args(config), dir.path(), env);
  run.after = take_snapshot(dir.path());
  return run;
}

long clean_calls(const BoardConfig& config) {
  TempDir counts;
  const std::string count_file = counts.file("calls");
  run_on(board_files(config), config, PIXVET_KILLABLE_PATH, {"PIXVET_COUNT_TO=" + count_file});
  return std::atol(read_file(count_file).c_str());
}

class KillSweep : public ::testing::TestWithParam<Slice> {};

TEST_P(KillSweep, AKilledRunLeavesOldOrNewAndTheNextRunFinishesTheBoard) {
  const BoardConfig& config = board_config(GetParam().config);
  Reference ref;
  ref.before = board_files(config);
  const BoardRun clean = run_on(ref.before, config, PIXVET_PROGRAM_PATH);
  ASSERT_EQ(0, clean.result.signal) << clean.result.console;
  ref.clean = clean.after;
  for (const BoardConfig& variant : step_variants(config)) {
    ref.steps.push_back(run_on(board_files(variant), variant, PIXVET_PROGRAM_PATH).after);
  }
  // The second run of a board that the first finished, for what it does twice.
  const Snapshot twice = run_on(ref.clean, config, PIXVET_PROGRAM_PATH).after;
  Reference after_rerun = ref;
  after_rerun.steps.push_back(twice);

  const long calls = clean_calls(config);
  ASSERT_GT(calls, 20);
  const std::vector<long> sample = sweep_points(calls, PointsPerConfig);
  std::vector<long> points;
  for (std::size_t i = GetParam().slice; i < sample.size(); i += Slices)
    points.push_back(sample[i]);
  std::vector<std::string> failures;
  long broken_points = 0;
  for (long n : points) {
    TempDir dir;
    put_snapshot(dir.path(), ref.before);
    ProcessResult killed = run_program_in(PIXVET_KILLABLE_PATH, board_args(config), dir.path(),
                                          {"PIXVET_KILL_AT=" + std::to_string(n)});
    EXPECT_EQ(SIGKILL, killed.signal) << "call " << n << " of " << calls << " never came";
    const Snapshot after_kill = take_snapshot(dir.path());
    Verdict kill = check_promise(ref, after_kill, killed.console, false);

    ProcessResult second = run_program_in(PIXVET_PROGRAM_PATH, board_args(config), dir.path());
    const Snapshot after_second = take_snapshot(dir.path());
    Verdict rerun = check_promise(after_rerun, after_second, second.console, false);
    std::vector<std::string> broken = kill.broken;
    for (const std::string& b : rerun.broken) broken.push_back("after the second run: " + b);
    if (kill.broken.empty()) {
      for (const std::string& b : check_rerun(ref, twice, kill, after_second)) {
        broken.push_back(b);
      }
    }
    for (const auto& [path, bytes] : after_second) {
      for (const char* work : WorkNames) {
        if (path == std::string(UploadDir) + "/" + work) {
          broken.push_back(path + ": still there after the second run");
        }
      }
    }
    for (const auto& [path, bytes] : after_kill) {
      for (const char* work : WorkNames) {
        if (path == std::string(UploadDir) + "/" + work && !told_about(second.console, work)) {
          broken.push_back(path + ": left by the kill, and the second run does not say so");
        }
      }
    }
    if (broken.empty()) continue;
    if (broken.size() > ShownLines) {
      const std::size_t more = broken.size() - ShownLines;
      broken.resize(ShownLines);
      broken.push_back("and " + std::to_string(more) + " more");
    }
    ++broken_points;
    if (failures.size() < ShownFailures) {
      failures.push_back("killed before call " + std::to_string(n) + ":\n" + joined(broken) +
                         "  second run:\n" + second.console);
    }
  }
  EXPECT_EQ(0, broken_points) << broken_points << " of " << points.size() << " kills (of " << calls
                              << " calls in a clean run) broke the promise; the first:\n"
                              << joined(failures);
}

INSTANTIATE_TEST_SUITE_P(Configs, KillSweep, ::testing::ValuesIn(all_slices()),
                         [](const ::testing::TestParamInfo<Slice>& info) {
                           return std::string(info.param.config) + "_" +
                                  std::to_string(info.param.slice);
                         });

}  // namespace
