// (bench/png_bench.cpp)
// The PNG walk over 64 MiB of IDAT (in 64 KiB chunks, and in one chunk)
// against the JPEG walk over a file of the same size, both through the
// same stream. Prints the speed ratio and the growth of the peak resident
// memory over a walk, and fails when the PNG walk runs at under half the
// JPEG walk's speed or the memory grows with the file.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "formats/crc32.h"
#include "formats/jpeg.h"
#include "formats/png.h"
#include "platform/platform.h"
#include "vocabulary/codes.h"

namespace {

const std::size_t PayloadBytes = std::size_t(64) << 20;
const std::size_t IdatChunkBytes = std::size_t(64) << 10;

std::string scratch_directory;
std::string jpeg_path;
std::string png_path;
std::string png_one_chunk_path;
char disk_buffer[DiskBufferSize];

// Pseudo-random bytes, reproducible.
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

void put32be(std::string* out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(char((value >> shift) & 0xFF));
}

void put_chunk(std::string* out, const char* type, const std::string& data) {
  put32be(out, std::uint32_t(data.size()));
  std::string body = std::string(type, 4) + data;
  out->append(body);
  put32be(out, crc32_update(0, reinterpret_cast<const std::uint8_t*>(body.data()),
                            std::int32_t(body.size())));
}

// Signature, an RGB IHDR of 4096 x 4096, PayloadBytes of noise as IDAT data
// in chunks of chunk_bytes, IEND.
std::string make_png(std::size_t chunk_bytes) {
  std::string p("\x89PNG\r\n\x1A\n", 8);
  std::string ihdr;
  put32be(&ihdr, 4096);
  put32be(&ihdr, 4096);
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  put_chunk(&p, "IHDR", ihdr);
  Noise noise;
  std::string data;
  for (std::size_t done = 0; done < PayloadBytes; done += data.size()) {
    data.assign(chunk_bytes < PayloadBytes - done ? chunk_bytes : PayloadBytes - done, '\0');
    for (char& c : data) c = char(noise.next());
    put_chunk(&p, "IDAT", data);
  }
  put_chunk(&p, "IEND", "");
  return p;
}

// A JFIF of the PNG's size: headers, then scan data with 0xFF stuffed.
std::string make_jpeg(std::size_t size) {
  std::string j("\xFF\xD8", 2);
  j += std::string("\xFF\xE0\x00\x10JFIF\x00\x01\x02\x00\x00\x01\x00\x01\x00\x00", 18);
  j += std::string("\xFF\xC0\x00\x11\x08\x10\x00\x10\x00\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01",
                   19);
  j += std::string("\xFF\xDA\x00\x0C\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00", 14);
  Noise noise;
  while (j.size() + 4 < size) {
    std::uint8_t b = noise.next();
    j.push_back(char(b));
    if (b == 0xFF) j.push_back('\0');
  }
  j.append(size - 2 - j.size(), '\0');
  j += std::string("\xFF\xD9", 2);
  return j;
}

void write_whole(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(2);
  }
  std::fclose(f);
}

std::int64_t file_size(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  std::fseek(f, 0, SEEK_END);
  std::int64_t size = std::ftell(f);
  std::fclose(f);
  return size;
}

long peak_resident_kib() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// One walk of the file; false when it does not pass.
bool walk_once(const std::string& path, ImageFormat format, std::int64_t size) {
  CheckOptions options = {};
  options.trim = true;
  options.work_buffer = disk_buffer;
  Stream* s = open_shared(path.c_str(), "rb", DenyWrite);
  if (s == nullptr) return false;
  FileRecord record = {};
  record.original_size = std::int32_t(size);
  record.format = format;
  ResultCode result =
      format == ImageFormat::PNG ? check_png(s, &record, options) : check_jpeg(s, &record, options);
  stream_close(s);
  return result == Passed;
}

void walk(benchmark::State& state, const std::string& path, ImageFormat format) {
  const std::int64_t size = file_size(path);
  for (auto _ : state) {
    if (!walk_once(path, format, size)) {
      state.SkipWithError("the benchmark file did not pass");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * size);
}

void BM_PngWalk(benchmark::State& state) { walk(state, png_path, ImageFormat::PNG); }
void BM_PngWalkOneChunk(benchmark::State& state) {
  walk(state, png_one_chunk_path, ImageFormat::PNG);
}
void BM_JpegWalkSameSize(benchmark::State& state) { walk(state, jpeg_path, ImageFormat::JPEG); }

BENCHMARK(BM_PngWalk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngWalkOneChunk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegWalkSameSize)->Unit(benchmark::kMillisecond)->UseRealTime();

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
  std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/pixvet-png-bench-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) return 2;
  scratch_directory = name.data();
  png_path = scratch_directory + "/IDAT.PNG";
  png_one_chunk_path = scratch_directory + "/ONE.PNG";
  jpeg_path = scratch_directory + "/SAME.JPG";
  {
    const std::string png = make_png(IdatChunkBytes);
    write_whole(png_path, png);
    write_whole(jpeg_path, make_jpeg(png.size()));
  }
  write_whole(png_one_chunk_path, make_png(PayloadBytes));

  // The peak resident memory over a walk of each file, after one walk of
  // each has brought in the code and the stream's buffer: the files are
  // 64 MiB, so anything near that would be the file held in memory.
  walk_once(png_path, ImageFormat::PNG, file_size(png_path));
  walk_once(jpeg_path, ImageFormat::JPEG, file_size(jpeg_path));
  const long before = peak_resident_kib();
  bool passed = walk_once(png_path, ImageFormat::PNG, file_size(png_path)) &&
                walk_once(png_one_chunk_path, ImageFormat::PNG, file_size(png_one_chunk_path));
  const long growth = peak_resident_kib() - before;

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  unlink(png_path.c_str());
  unlink(png_one_chunk_path.c_str());
  unlink(jpeg_path.c_str());
  rmdir(scratch_directory.c_str());

  std::printf("\n%s\n", ProgramCommand);
  std::printf("%-42s %5ld KiB (needs under 1024) %s\n", "peak memory growth over PNG walks", growth,
              growth < 1024 ? "ok" : "GROWS");
  bool met = passed && growth < 1024;
  if (!passed) std::printf("a PNG benchmark file did not pass\n");
  auto& t = reporter.seconds;
  const char* png = "BM_PngWalk/real_time";
  const char* one = "BM_PngWalkOneChunk/real_time";
  const char* jpeg = "BM_JpegWalkSameSize/real_time";
  if (t.count(png) == 0 || t.count(one) == 0 || t.count(jpeg) == 0) {
    std::printf("the ratio needs every benchmark\n");
    return met ? 0 : 1;
  }
  std::printf("(speed ratios, higher is faster)\n");
  met &= report_ratio("PNG walk, 64 KiB IDATs / JPEG walk", t[jpeg] / t[png], 0.5);
  met &= report_ratio("PNG walk, one IDAT / JPEG walk", t[jpeg] / t[one], 0.5);
  return met ? 0 : 1;
}
