// (bench/checkers_bench.cpp)
// The JPEG walk over 64 MiB of scan data and the GIF walk over 64 MiB of
// sub-blocks, each against a loop that only reads the same file byte by byte
// through the same stream; that loop against fread into a 64 KiB buffer.
// Prints both ratios and fails when a checker runs at under half the loop's
// speed or the loop at under a fifth of fread's.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "formats/gif.h"
#include "formats/jpeg.h"
#include "formats/stream_cursor.h"
#include "platform/platform.h"
#include "vocabulary/codes.h"

namespace {

const std::size_t PayloadBytes = std::size_t(64) << 20;

std::string scratch_directory;
std::string jpeg_path;
std::string gif_path;
char disk_buffer[DiskBufferSize];

void put16be(std::string* out, unsigned value) {
  out->push_back(char(value >> 8));
  out->push_back(char(value & 0xFF));
}

// Pseudo-random bytes, reproducible, with 0xFF stuffed as in scan data.
class Noise {
 public:
  std::uint8_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return std::uint8_t(state_ >> 24);
  }

 private:
  std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

void write_whole(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(2);
  }
  std::fclose(f);
}

std::string make_jpeg() {
  std::string j("\xFF\xD8", 2);
  j += std::string("\xFF\xE0\x00\x10JFIF\x00\x01\x02\x00\x00\x01\x00\x01\x00\x00", 18);
  j += std::string("\xFF\xC0\x00\x11\x08", 5);
  put16be(&j, 4096);
  put16be(&j, 4096);
  j += std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
  j += std::string("\xFF\xDA\x00\x0C\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00", 14);
  Noise noise;
  std::size_t scan = 0;
  while (scan < PayloadBytes) {
    std::uint8_t b = noise.next();
    j.push_back(char(b));
    ++scan;
    if (b == 0xFF) {
      j.push_back('\0');
      ++scan;
    }
  }
  j += std::string("\xFF\xD9", 2);
  return j;
}

std::string make_gif() {
  std::string g("GIF89a", 6);
  g += std::string("\x00\x10\x00\x10\xF7\x00\x00", 7);  // 4096 x 4096, 256 colours
  for (unsigned i = 0; i < 256; ++i) g += std::string(3, char(i));
  g += std::string("\x2C\x00\x00\x00\x00\x00\x10\x00\x10\x00\x08", 11);
  Noise noise;
  std::size_t data = 0;
  while (data < PayloadBytes) {
    g.push_back(char(255));
    for (int i = 0; i < 255; ++i) g.push_back(char(noise.next()));
    data += 256;
  }
  g.push_back('\0');
  g.push_back(';');
  return g;
}

Stream* open_or_die(const std::string& path) {
  Stream* s = open_shared(path.c_str(), "rb", DenyWrite);
  if (s == nullptr) {
    std::fprintf(stderr, "cannot open %s\n", path.c_str());
    std::exit(2);
  }
  return s;
}

std::int64_t file_size(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  std::fseek(f, 0, SEEK_END);
  std::int64_t size = std::ftell(f);
  std::fclose(f);
  return size;
}

void check_walk(benchmark::State& state, const std::string& path, bool gif) {
  CheckOptions options = {};
  options.trim = true;
  options.work_buffer = disk_buffer;
  const std::int64_t size = file_size(path);
  for (auto _ : state) {
    Stream* s = open_or_die(path);
    FileRecord record = {};
    record.original_size = std::int32_t(size);
    record.format = gif ? ImageFormat::GIF89a : ImageFormat::JPEG;
    ResultCode result = gif ? check_gif(s, &record, options) : check_jpeg(s, &record, options);
    stream_close(s);
    if (result != Passed) {
      state.SkipWithError("the benchmark file did not pass");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * size);
}

void byte_loop(benchmark::State& state, const std::string& path) {
  const std::int64_t size = file_size(path);
  for (auto _ : state) {
    Stream* s = open_or_die(path);
    std::int64_t count = 0;
    while (stream_getc(s) != StreamEof) ++count;
    benchmark::DoNotOptimize(count);
    stream_close(s);
  }
  state.SetBytesProcessed(state.iterations() * size);
}

// The same loop with the position in a local (formats/stream_cursor.h),
// for comparison: what the walks use in their inner loops.
void cursor_loop(benchmark::State& state, const std::string& path) {
  const std::int64_t size = file_size(path);
  for (auto _ : state) {
    Stream* s = open_or_die(path);
    StreamCursor cursor = take_cursor(s);
    std::int64_t count = 0;
    while (cursor_getc(&cursor) != StreamEof) {
      ++count;
      benchmark::ClobberMemory();  // keeps it a loop over bytes, not a subtraction
    }
    release_cursor(&cursor);
    benchmark::DoNotOptimize(count);
    stream_close(s);
  }
  state.SetBytesProcessed(state.iterations() * size);
}

void BM_JpegWalk(benchmark::State& state) { check_walk(state, jpeg_path, false); }
void BM_JpegByteLoop(benchmark::State& state) { byte_loop(state, jpeg_path); }
void BM_JpegCursorLoop(benchmark::State& state) { cursor_loop(state, jpeg_path); }
void BM_GifWalk(benchmark::State& state) { check_walk(state, gif_path, true); }
void BM_GifByteLoop(benchmark::State& state) { byte_loop(state, gif_path); }

void BM_Fread64K(benchmark::State& state) {
  const std::int64_t size = file_size(jpeg_path);
  std::vector<char> buffer(64 * 1024);
  for (auto _ : state) {
    std::FILE* f = std::fopen(jpeg_path.c_str(), "rb");
    std::size_t total = 0;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) total += n;
    benchmark::DoNotOptimize(total);
    std::fclose(f);
  }
  state.SetBytesProcessed(state.iterations() * size);
}

BENCHMARK(BM_JpegWalk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegByteLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegCursorLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GifWalk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GifByteLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Fread64K)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps the time of every run by name for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
};

bool report_ratio(const char* what, double ratio, double needed) {
  bool met = ratio >= needed;
  std::printf("%-42s %5.2f (needs %.2f) %s\n", what, ratio, needed, met ? "ok" : "TOO SLOW");
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/pixvet-bench-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) return 2;
  scratch_directory = name.data();
  jpeg_path = scratch_directory + "/SCAN.JPG";
  gif_path = scratch_directory + "/BLOCKS.GIF";
  write_whole(jpeg_path, make_jpeg());
  write_whole(gif_path, make_gif());

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  unlink(jpeg_path.c_str());
  unlink(gif_path.c_str());
  rmdir(scratch_directory.c_str());

  auto& t = reporter.seconds;
  const char* names[] = {"BM_JpegWalk/real_time", "BM_JpegByteLoop/real_time",
                         "BM_GifWalk/real_time", "BM_GifByteLoop/real_time",
                         "BM_Fread64K/real_time"};
  for (const char* n : names) {
    if (t.count(n) == 0) {
      std::printf("ratios need every benchmark; %s did not run\n", n);
      return 0;
    }
  }
  std::printf("\n%s (speed ratios, higher is faster)\n", ProgramCommand);
  bool met = report_ratio("JPEG walk / byte loop", t[names[1]] / t[names[0]], 0.5);
  met &= report_ratio("GIF walk / byte loop", t[names[3]] / t[names[2]], 0.5);
  met &= report_ratio("byte loop / fread 64 KiB", t[names[4]] / t[names[1]], 0.2);
  if (t.count("BM_JpegCursorLoop/real_time") != 0) {
    std::printf("%-42s %5.2f (for comparison)\n", "byte loop with a local cursor / fread",
                t[names[4]] / t["BM_JpegCursorLoop/real_time"]);
  }
  return met ? 0 : 1;
}
