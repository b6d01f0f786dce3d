// (bench/checkers_bench.cpp)
// What stands between the program and reading the bytes once, each figure
// as a ratio to the same bytes read with read() into a buffer of the
// stream's size in the same run: the JPEG, GIF (and PNG) walks over 64 MiB,
// whole runs over a folder of 1,000 small files (a wildcard upper-cased as
// the program takes it, the same in the folder's own case, a list file
// naming each file), and start-up on one tiny file against a program that
// does nothing; boards of 1,000 and 100,000 files (100 uploads rewritten
// with their description entries, the whole board walked) against each
// other, and the uploads named by a list file against their wildcard; a
// batch of folder wildcards over a tree of 50 folders against an older
// build (PIXVET_BENCH_BASELINE names its program); and with DECODE_CHECK,
// the check of a photo's JPEG, PNG and GIF forms as whole runs against the
// decoders a sysop could run instead (where they are installed:
// bench/setup.sh). Prints every ratio against its target and exits 0.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "formats/crc32.h"
#include "formats/detect.h"
#include "formats/gif.h"
#include "formats/jpeg.h"
#include "formats/png.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "vocabulary/codes.h"

extern char** environ;

namespace {

const std::size_t PayloadBytes = std::size_t(64) << 20;
const int FolderFiles = 1000;

std::string scratch;  // every file of the run lives here
std::string jpeg_path;
std::string gif_path;
std::string png_path;
char disk_buffer[DiskBufferSize];

void put16be(std::string* out, unsigned value) {
  out->push_back(char(value >> 8));
  out->push_back(char(value & 0xFF));
}

[[maybe_unused]] void put32be(std::string* out, std::uint32_t value) {
  put16be(out, value >> 16);
  put16be(out, value & 0xFFFF);
}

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

void write_whole(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(2);
  }
  std::fclose(f);
}

// Writes a file piece by piece, so that this process never holds a large
// one: the children it starts report its peak memory as theirs.
class Sink {
 public:
  explicit Sink(const std::string& path) : path_(path), file_(std::fopen(path.c_str(), "wb")) {
    if (file_ == nullptr) fail();
  }
  ~Sink() {
    flush();
    if (std::fclose(file_) != 0) fail();
  }
  std::string& bytes() { return bytes_; }
  void flush_when_full() {
    if (bytes_.size() >= (std::size_t(1) << 20)) flush();
  }

 private:
  void flush() {
    if (std::fwrite(bytes_.data(), 1, bytes_.size(), file_) != bytes_.size()) fail();
    bytes_.clear();
  }
  [[noreturn]] void fail() {
    std::fprintf(stderr, "cannot write %s\n", path_.c_str());
    std::exit(2);
  }
  std::string path_;
  std::FILE* file_;
  std::string bytes_;
};

// SOI, JFIF APP0, SOF0, SOS, scan_bytes of scan data with 0xFF stuffed, EOI.
void write_jpeg(const std::string& path, std::size_t scan_bytes) {
  Sink sink(path);
  std::string& j = sink.bytes();
  j += std::string("\xFF\xD8", 2);
  j += std::string("\xFF\xE0\x00\x10JFIF\x00\x01\x02\x00\x00\x01\x00\x01\x00\x00", 18);
  j += std::string("\xFF\xC0\x00\x11\x08", 5);
  put16be(&j, 4096);
  put16be(&j, 4096);
  j += std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
  j += std::string("\xFF\xDA\x00\x0C\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00", 14);
  Noise noise;
  std::size_t scan = 0;
  while (scan < scan_bytes) {
    std::uint8_t b = noise.next();
    j.push_back(char(b));
    ++scan;
    if (b == 0xFF) {
      j.push_back('\0');
      ++scan;
    }
    sink.flush_when_full();
  }
  j += std::string("\xFF\xD9", 2);
}

// A 4096 x 4096 GIF89a whose one image holds data_bytes in full sub-blocks.
void write_gif(const std::string& path, std::size_t data_bytes) {
  Sink sink(path);
  std::string& g = sink.bytes();
  g += std::string("GIF89a", 6);
  g += std::string("\x00\x10\x00\x10\xF7\x00\x00", 7);  // 256 colours
  for (unsigned i = 0; i < 256; ++i) g += std::string(3, char(i));
  g += std::string("\x2C\x00\x00\x00\x00\x00\x10\x00\x10\x00\x08", 11);
  Noise noise;
  for (std::size_t data = 0; data < data_bytes; data += 256) {
    g.push_back(char(255));
    for (int i = 0; i < 255; ++i) g.push_back(char(noise.next()));
    sink.flush_when_full();
  }
  g.push_back('\0');
  g.push_back(';');
}

// A small sound upload: 16 x 16, two colours, about 2 KiB of image data.
std::string make_small_gif() {
  std::string g("GIF89a\x10\x00\x10\x00\x80\x00\x00", 13);
  g += std::string("\x00\x00\x00\xFF\xFF\xFF", 6);
  g += std::string("\x2C\x00\x00\x00\x00\x10\x00\x10\x00\x00\x02", 11);
  Noise noise;
  for (int block = 0; block < 8; ++block) {
    g.push_back(char(255));
    for (int i = 0; i < 255; ++i) g.push_back(char(noise.next()));
  }
  g.push_back('\0');
  g.push_back(';');
  return g;
}

void put_chunk(std::string* png, const char* type, const std::string& data) {
  put32be(png, std::uint32_t(data.size()));
  std::size_t start = png->size();
  *png += type;
  *png += data;
  put32be(png, crc32_update(0, reinterpret_cast<const std::uint8_t*>(png->data()) + start,
                            std::int32_t(png->size() - start)));
}

// Signature, IHDR, IDAT chunks of 64 KiB up to data_bytes, IEND: what a
// walk over the chunks and their CRCs meets.
void write_png(const std::string& path, std::size_t data_bytes) {
  Sink sink(path);
  std::string& png = sink.bytes();
  png += std::string("\x89PNG\r\n\x1A\n", 8);
  std::string header;
  put32be(&header, 4096);
  put32be(&header, 4096);
  header += std::string("\x08\x02\x00\x00\x00", 5);
  put_chunk(&png, "IHDR", header);
  Noise noise;
  std::string data(65536, '\0');
  for (std::size_t done = 0; done < data_bytes; done += data.size()) {
    for (char& c : data) c = char(noise.next());
    put_chunk(&png, "IDAT", data);
    sink.flush_when_full();
  }
  put_chunk(&png, "IEND", "");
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
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? std::int64_t(info.st_size) : 0;
}

// Reads the file once with read() into a buffer of the stream's size.
std::int64_t read_once(const char* path, std::vector<char>* buffer) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  std::int64_t total = 0;
  ssize_t n;
  while ((n = read(fd, buffer->data(), buffer->size())) > 0) total += n;
  close(fd);
  return total;
}

void read_file_bench(benchmark::State& state, const std::string& path) {
  std::vector<char> buffer(host::StreamBufferSize);
  for (auto _ : state) benchmark::DoNotOptimize(read_once(path.c_str(), &buffer));
  state.SetBytesProcessed(state.iterations() * file_size(path));
}

enum class Walk { Jpeg, Gif, Png };

void walk_bench(benchmark::State& state, const std::string& path, Walk walk) {
  CheckOptions options = {};
  options.trim = true;
  options.work_buffer = disk_buffer;
  const std::int64_t size = file_size(path);
  for (auto _ : state) {
    Stream* s = open_or_die(path);
    FileRecord record = {};
    record.original_size = std::int32_t(size);
    record.format = detect_format(s);
    ResultCode result = Passed;
    if (walk == Walk::Jpeg) {
      result = check_jpeg(s, &record, options);
    } else if (walk == Walk::Gif) {
      result = check_gif(s, &record, options);
    } else {
      result = check_png(s, &record, options);
    }
    stream_close(s);
    if (result != Passed) {
      state.SkipWithError("the benchmark file did not pass");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * size);
}

// ---------------------------------------------------------------- whole runs

const char* const Program = PIXVET_BENCH_PROGRAM;
const char* const Nothing = PIXVET_BENCH_NOTHING;

// Runs path with args in the scratch folder, its output into a file there;
// the exit status, and the child's peak memory in KiB into *peak_kib.
int run_program(const char* path, const std::vector<std::string>& args, long* peak_kib,
                const std::string& out_path = "") {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string out = out_path.empty() ? scratch + "/run.out" : out_path;
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child;
  int spawned = posix_spawn(&child, path, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  struct rusage usage;
  if (wait4(child, &status, 0, &usage) != child) return -1;
  if (peak_kib != nullptr) *peak_kib = usage.ru_maxrss;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void program_bench(benchmark::State& state, const char* path, std::vector<std::string> args,
                   const std::string& out_path = "") {
  for (auto _ : state) {
    if (run_program(path, args, nullptr, out_path) != 0) {
      state.SkipWithError("the run did not end with 0");
      break;
    }
  }
}

// The small uploads: bbs/upload on disk for the upper-cased wildcard and
// the list, BBS/UPLOAD for the folder's own case.
std::vector<std::string> folder_files;

void make_folders() {
  const std::string small = make_small_gif();
  std::filesystem::create_directories(scratch + "/bbs/upload");
  std::filesystem::create_directories(scratch + "/BBS/UPLOAD");
  std::string list;
  for (int i = 0; i < FolderFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "pic%04d.gif", i);
    write_whole(scratch + "/bbs/upload/" + name, small);
    folder_files.push_back(scratch + "/bbs/upload/" + name);
    std::snprintf(name, sizeof name, "PIC%04d.GIF", i);
    write_whole(scratch + "/BBS/UPLOAD/" + name, small);
    // As an upload processor writes the list: the names in capitals.
    list += std::string("BBS\\UPLOAD\\") + name + "\r\n";
  }
  write_whole(scratch + "/LIST.TXT", list);
  // A 1 x 1 GIF89a without a colour table: the smallest sound upload.
  write_whole(scratch + "/TINY.GIF", std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00"
                                                 "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00"
                                                 "\x02\x02\x44\x01\x00\x3B",
                                                 29));
  write_whole(scratch + "/EMPTY.CFG", "");
  write_whole(scratch + "/run.out", "");
}

// ---------------------------------------------------------------- boards

const int SmallBoard = 1000;
const int LargeBoard = 100000;
const int BoardUploads = 100;
const int CorpusFolders = 50;
const int CorpusFilesEach = 28;

// The board's folder as the command line names it (capitals) and as it is
// on disk (lower case), so that every path meets the case-insensitive
// lookup.
std::string board_name(int files) { return files == SmallBoard ? "BOARD1K" : "BOARD100K"; }
std::string board_disk(int files) { return files == SmallBoard ? "board1k" : "board100k"; }

// A board of files GIFs in its upload folder: the last BoardUploads are new
// uploads with a comment to strip (NEW0000.GIF ...), the rest older files
// without one (OLD00000.GIF ...); its FILES.BBS has an entry for each.
void make_board(int files) {
  const std::string folder = scratch + "/" + board_disk(files) + "/upload";
  std::filesystem::create_directories(folder);
  const std::string old_file = make_small_gif();
  std::string upload = old_file;
  upload.insert(19, std::string("\x21\xFE\x05hello\x00", 9));  // a comment before the image
  Sink list(folder + "/FILES.BBS");
  std::string uploads;  // a list file naming each new upload
  for (int i = 0; i < files; ++i) {
    char name[32];
    const bool fresh = i >= files - BoardUploads;
    std::snprintf(name, sizeof name, fresh ? "NEW%04d.GIF" : "OLD%05d.GIF",
                  fresh ? i - (files - BoardUploads) : i);
    write_whole(folder + "/" + name, fresh ? upload : old_file);
    if (fresh) uploads += board_name(files) + "/UPLOAD/" + name + "\r\n";
    char line[96];
    std::snprintf(line, sizeof line, "%-12s %8lu  01-01-27  A picture of the harbour\r\n", name,
                  static_cast<unsigned long>(fresh ? upload.size() : old_file.size()));
    list.bytes() += line;
    list.flush_when_full();
  }
  write_whole(scratch + "/" + board_name(files) + ".LST", uploads);
}

// A tree of CorpusFolders folders of CorpusFilesEach small GIFs each, and a
// list file naming each folder by a wildcard, as a board's nightly check
// of its areas gives them.
void make_corpus() {
  const std::string gif = make_small_gif();
  std::string list;
  for (int f = 0; f < CorpusFolders; ++f) {
    char folder[32];
    std::snprintf(folder, sizeof folder, "area%02d", f);
    std::filesystem::create_directories(scratch + "/corpus/" + folder);
    for (int i = 0; i < CorpusFilesEach; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "pic%03d.gif", i);
      write_whole(scratch + "/corpus/" + folder + "/" + name, gif);
    }
    std::snprintf(folder, sizeof folder, "AREA%02d", f);
    list += std::string("CORPUS\\") + folder + "\\*.*\r\n";
  }
  write_whole(scratch + "/CORPUS.LST", list);
}

void make_boards() {
  make_board(SmallBoard);
  make_board(LargeBoard);
  make_corpus();
  write_whole(scratch + "/BOARD.TPL", "Checked for the board on @DATE@\n");
  write_whole(scratch + "/BOARD.CFG",
              "GIF_STRIP_CMT Yes\nGIF_CMT_TPL BOARD.TPL\nGIF_INFO_FMT (@WID@x@HGT@x@SCOL@)\n"
              "JSON_LOG BOARD.JSN\nERROR_PAUSE 0\n");
}

std::vector<std::string> upload_args(int files) {
  const std::string folder = board_name(files) + "/UPLOAD/";
  return {"-CBOARD.CFG", "-F" + folder + "NEW*.GIF", "-D" + folder + "FILES.BBS", "-Q"};
}
// The same uploads named one a line in a list file.
std::vector<std::string> upload_list_args(int files) {
  const std::string folder = board_name(files) + "/UPLOAD/";
  return {"-CBOARD.CFG", "-F@" + board_name(files) + ".LST", "-D" + folder + "FILES.BBS", "-Q"};
}
std::vector<std::string> whole_board_args(int files) {
  return {"-CEMPTY.CFG", "-F" + board_name(files) + "/UPLOAD/*.GIF", "-Q"};
}
const std::vector<std::string> CorpusArgs = {"-CEMPTY.CFG", "-F@CORPUS.LST", "-Q"};

void BM_UploadsSmallBoard(benchmark::State& state) {
  program_bench(state, Program, upload_args(SmallBoard));
}
void BM_UploadsLargeBoard(benchmark::State& state) {
  program_bench(state, Program, upload_args(LargeBoard));
}
void BM_UploadsListLargeBoard(benchmark::State& state) {
  program_bench(state, Program, upload_list_args(LargeBoard));
}
void BM_WholeSmallBoard(benchmark::State& state) {
  program_bench(state, Program, whole_board_args(SmallBoard));
}
void BM_WholeLargeBoard(benchmark::State& state) {
  program_bench(state, Program, whole_board_args(LargeBoard));
}
void BM_CorpusBatch(benchmark::State& state) { program_bench(state, Program, CorpusArgs); }
void BM_CorpusBatchBaseline(benchmark::State& state) {
  const char* baseline = std::getenv("PIXVET_BENCH_BASELINE");
  if (baseline == nullptr || access(baseline, X_OK) != 0) {
    state.SkipWithError("PIXVET_BENCH_BASELINE names no program");
    return;
  }
  program_bench(state, baseline, CorpusArgs);
}

void BM_ReadFolder(benchmark::State& state) {
  std::vector<char> buffer(host::StreamBufferSize);
  for (auto _ : state) {
    for (const std::string& path : folder_files) {
      benchmark::DoNotOptimize(read_once(path.c_str(), &buffer));
    }
  }
}

void BM_RunWildcard(benchmark::State& state) {
  program_bench(state, Program, {"-CEMPTY.CFG", "-Fbbs/upload/*.*", "-Q"});
}
void BM_RunOwnCase(benchmark::State& state) {
  program_bench(state, Program, {"-CEMPTY.CFG", "-FBBS/UPLOAD/*.*", "-Q"});
}
void BM_RunList(benchmark::State& state) {
  program_bench(state, Program, {"-CEMPTY.CFG", "-F@LIST.TXT", "-Q"});
}
// Both print to /dev/null: into a file, each run's truncating the last
// one's few lines makes the file system write them out (ext4 does so for a
// file cut to nothing), a cost of the output file and not of start-up,
// and one the program doing nothing, which prints nothing, never pays.
void BM_StartTiny(benchmark::State& state) {
  program_bench(state, Program, {"-CEMPTY.CFG", "-FTINY.GIF", "-Q"}, "/dev/null");
}
void BM_Nothing(benchmark::State& state) { program_bench(state, Nothing, {}, "/dev/null"); }

// ---------------------------------------------------------------- decoding

// A tool of the system by its name, "" when it is not installed.
std::string tool(const char* name) {
  for (const char* folder : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
    const std::string path = std::string(folder) + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

// A photograph's worth of smooth gradients and fine noise, as a binary PPM
// of width x height, for the encoders to turn into real image data.
void write_photo_ppm(const std::string& path, unsigned width, unsigned height) {
  Sink sink(path);
  std::string& p = sink.bytes();
  p += "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  Noise noise;
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) {
      const unsigned fine = noise.next() & 15;
      p.push_back(char((x * 255 / width + fine) & 0xFF));
      p.push_back(char((y * 255 / height + fine) & 0xFF));
      p.push_back(char(((x + y) * 127 / (width + height) + 64 + fine) & 0xFF));
    }
    sink.flush_when_full();
  }
}

// The photo in each format, made by the installed encoders; a missing
// encoder leaves its file out, and its figures are not measured.
struct DecodeFiles {
  std::string jpeg;
  std::string png;
  std::string gif;
} decode_files;

std::string encode(const std::string& encoder, const std::vector<std::string>& args,
                   const std::string& out, bool to_stdout) {
  if (encoder.empty()) return "";
  const int code = run_program(encoder.c_str(), args, nullptr, to_stdout ? out : "");
  return (code == 0 && file_size(out) > 0) ? out : "";
}

void make_decode_files() {
  const std::string ppm = scratch + "/PHOTO.PPM";
  write_photo_ppm(ppm, 2400, 1600);
  decode_files.jpeg = encode(tool("cjpeg"), {"-quality", "90", ppm}, scratch + "/PHOTO.JPG", true);
  decode_files.png =
      encode(tool("convert"), {ppm, scratch + "/PHOTO.PNG"}, scratch + "/PHOTO.PNG", false);
  decode_files.gif =
      encode(tool("convert"), {ppm, scratch + "/PHOTO.GIF"}, scratch + "/PHOTO.GIF", false);
  unlink(ppm.c_str());
  write_whole(scratch + "/DECODE.CFG", "DECODE_CHECK Yes\nPNG_CHECK Yes\n");
}

// An RGB PNG of width x height whose rows of noise are kept in stored
// deflate blocks (RFC 1951, 3.2.4): image data that inflates, of any size,
// written piece by piece.
void write_stored_png(const std::string& path, std::uint32_t width, std::uint32_t height) {
  Sink sink(path);
  std::string& png = sink.bytes();
  png += std::string("\x89PNG\r\n\x1A\n", 8);
  std::string header;
  put32be(&header, width);
  put32be(&header, height);
  header += std::string("\x08\x02\x00\x00\x00", 5);
  put_chunk(&png, "IHDR", header);
  Noise noise;
  std::string stream("\x78\x01", 2);  // zlib header: deflate, 32 KiB window
  std::uint32_t adler = std::uint32_t(adler32(0, nullptr, 0));
  const std::size_t row = 1 + std::size_t(width) * 3;
  const std::uint64_t total = std::uint64_t(row) * height;
  std::string block;
  for (std::uint64_t done = 0; done < total;) {
    const std::size_t take = std::size_t(std::min<std::uint64_t>(65535, total - done));
    block.resize(take);
    for (std::size_t i = 0; i < take; ++i) {
      block[i] = ((done + i) % row == 0) ? '\0' : char(noise.next());  // filter 0, then pixels
    }
    done += take;
    stream.push_back(done == total ? '\x01' : '\x00');
    stream.push_back(char(take & 0xFF));
    stream.push_back(char(take >> 8));
    stream.push_back(char(~take & 0xFF));
    stream.push_back(char((~take >> 8) & 0xFF));
    stream += block;
    adler = std::uint32_t(adler32(adler, reinterpret_cast<const Bytef*>(block.data()), uInt(take)));
    if (done == total) put32be(&stream, adler);
    put_chunk(&png, "IDAT", stream);
    stream.clear();
    sink.flush_when_full();
  }
  put_chunk(&png, "IEND", "");
}

// The decode files by their names in the working folder (the scratch
// folder), as a board's upload step names its uploads: every program below
// is timed on its decoding, not on looking up a path through /tmp, whose
// thousands of entries a case-blind lookup lists (the path benchmarks above
// measure that).
std::string in_scratch(const std::string& file) {
  return file.compare(0, scratch.size() + 1, scratch + "/") == 0 ? file.substr(scratch.size() + 1)
                                                                 : file;
}

// A whole process on file, or the benchmark skipped when either is missing.
void tool_bench(benchmark::State& state, const std::string& program, const std::string& file,
                std::vector<std::string> args) {
  if (program.empty() || file.empty()) {
    state.SkipWithError("not installed");
    return;
  }
  args.push_back(in_scratch(file));
  program_bench(state, program.c_str(), args);
}
void check_bench(benchmark::State& state, const std::string& file) {
  if (file.empty()) {
    state.SkipWithError("no file: its encoder is not installed");
    return;
  }
  program_bench(state, Program, {"-CDECODE.CFG", "-F" + in_scratch(file), "-Q"});
}

void BM_DecodeCheckJpeg(benchmark::State& state) { check_bench(state, decode_files.jpeg); }
void BM_JpeginfoC(benchmark::State& state) {
  tool_bench(state, tool("jpeginfo"), decode_files.jpeg, {"-c"});
}
void BM_DjpegEighth(benchmark::State& state) {
  tool_bench(state, tool("djpeg"), decode_files.jpeg, {"-scale", "1/8", "-outfile", "/dev/null"});
}
void BM_DecodeCheckPng(benchmark::State& state) { check_bench(state, decode_files.png); }
void BM_Pngcheck(benchmark::State& state) {
  tool_bench(state, tool("pngcheck"), decode_files.png, {"-q"});
}
void BM_DecodeCheckGif(benchmark::State& state) { check_bench(state, decode_files.gif); }
void BM_ConvertNull(benchmark::State& state) {
  if (tool("convert").empty() || decode_files.gif.empty()) {
    state.SkipWithError("not installed");
    return;
  }
  program_bench(state, tool("convert").c_str(), {decode_files.gif, "null:"});
}

BENCHMARK(BM_DecodeCheckJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpeginfoC)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DjpegEighth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeCheckPng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pngcheck)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeCheckGif)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertNull)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadJpeg(benchmark::State& state) { read_file_bench(state, jpeg_path); }
void BM_JpegWalk(benchmark::State& state) { walk_bench(state, jpeg_path, Walk::Jpeg); }
void BM_ReadGif(benchmark::State& state) { read_file_bench(state, gif_path); }
void BM_GifWalk(benchmark::State& state) { walk_bench(state, gif_path, Walk::Gif); }
void BM_ReadPng(benchmark::State& state) { read_file_bench(state, png_path); }
void BM_PngWalk(benchmark::State& state) { walk_bench(state, png_path, Walk::Png); }

// Each walk right after its read, so that both meet the same cache state.
BENCHMARK(BM_ReadJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegWalk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadGif)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GifWalk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadPng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngWalk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadFolder)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RunWildcard)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RunOwnCase)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RunList)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Nothing)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_StartTiny)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_UploadsSmallBoard)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UploadsLargeBoard)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UploadsListLargeBoard)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WholeSmallBoard)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WholeLargeBoard)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CorpusBatch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CorpusBatchBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps the time of every run by name for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (!run.error_occurred) seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
};

// Prints the time of slow against that of base, with its target (none when
// not above 0).
void report_ratio(const std::map<std::string, double>& t, const char* what, const char* slow,
                  const char* base, double target) {
  auto a = t.find(std::string(slow) + "/real_time");
  auto b = t.find(std::string(base) + "/real_time");
  if (a == t.end() || b == t.end()) {
    std::printf("%-46s  not measured\n", what);
    return;
  }
  double ratio = a->second / b->second;
  if (target <= 0) {
    std::printf("%-46s %6.2fx\n", what, ratio);
    return;
  }
  std::printf("%-46s %6.2fx  (target %.2fx) %s\n", what, ratio, target,
              ratio <= target ? "within" : "OVER");
}

}  // namespace

int main(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/pixvet-bench-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) return 2;
  scratch = name.data();
  jpeg_path = scratch + "/SCAN.JPG";
  gif_path = scratch + "/BLOCKS.GIF";
  png_path = scratch + "/CHUNKS.PNG";
  write_jpeg(jpeg_path, PayloadBytes);
  write_gif(gif_path, PayloadBytes);
  write_png(png_path, PayloadBytes);
  make_folders();
  make_boards();
  make_decode_files();
  if (chdir(scratch.c_str()) != 0) return 2;

  // A child's peak counts the pages of this process that it was started
  // from (the kernel keeps the larger of the two at exec), so a program
  // doing nothing, started the same way, is the floor of every figure.
  long nothing_kib = 0;
  run_program(Nothing, {}, &nothing_kib);
  // The program's peak memory on a JPEG of 1 MiB and of 256 MiB.
  long small_kib = 0;
  long large_kib = 0;
  write_jpeg(scratch + "/SMALL.JPG", std::size_t(1) << 20);
  run_program(Program, {"-CEMPTY.CFG", "-FSMALL.JPG", "-Q"}, &small_kib);
  unlink((scratch + "/SMALL.JPG").c_str());
  write_jpeg(scratch + "/LARGE.JPG", std::size_t(256) << 20);
  run_program(Program, {"-CEMPTY.CFG", "-FLARGE.JPG", "-Q"}, &large_kib);
  unlink((scratch + "/LARGE.JPG").c_str());

  // And with DECODE_CHECK: the photo's JPEG (about 1 MiB), and a PNG of
  // 1 MiB and of 256 MiB.
  long decode_jpeg_kib = 0;
  long decode_small_kib = 0;
  long decode_large_kib = 0;
  if (!decode_files.jpeg.empty()) {
    run_program(Program, {"-CDECODE.CFG", "-F" + decode_files.jpeg, "-Q"}, &decode_jpeg_kib);
  }
  write_stored_png(scratch + "/SMALL.PNG", 1024, 341);
  run_program(Program, {"-CDECODE.CFG", "-FSMALL.PNG", "-Q"}, &decode_small_kib);
  unlink((scratch + "/SMALL.PNG").c_str());
  write_stored_png(scratch + "/LARGE.PNG", 8192, 10922);
  run_program(Program, {"-CDECODE.CFG", "-FLARGE.PNG", "-Q"}, &decode_large_kib);
  unlink((scratch + "/LARGE.PNG").c_str());

  // The boards' peaks, from a first run of each that also turns every
  // upload's comment into the template's, as every timed run then finds it.
  long uploads_kib[2] = {0, 0};
  long whole_kib[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    const int files = i == 0 ? SmallBoard : LargeBoard;
    run_program(Program, upload_args(files), &uploads_kib[i]);
    run_program(Program, whole_board_args(files), &whole_kib[i]);
  }

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  if (chdir("/") != 0) return 2;
  std::filesystem::remove_all(scratch);

  const auto& t = reporter.seconds;
  std::printf("\n%s, stream buffer %ld KiB (time ratios, lower is faster)\n", ProgramCommand,
              long(host::StreamBufferSize / 1024));
  report_ratio(t, "JPEG walk / read() of 64 MiB", "BM_JpegWalk", "BM_ReadJpeg", 1.15);
  report_ratio(t, "GIF walk / read() of 64 MiB", "BM_GifWalk", "BM_ReadGif", 1.15);
  // The PNG walk's own target: at least 0.7 of the JPEG walk's speed, its
  // CRC being the only work per byte.
  report_ratio(t, "PNG walk / read() of 64 MiB", "BM_PngWalk", "BM_ReadPng", 0);
  report_ratio(t, "PNG walk / JPEG walk of 64 MiB", "BM_PngWalk", "BM_JpegWalk", 1 / 0.7);
  report_ratio(t, "1,000 files: wildcard / own case", "BM_RunWildcard", "BM_RunOwnCase", 1.1);
  report_ratio(t, "1,000 files: wildcard / read() of them all", "BM_RunWildcard", "BM_ReadFolder",
               1.5);
  report_ratio(t, "1,000 files: list file / wildcard", "BM_RunList", "BM_RunWildcard", 1.5);
  report_ratio(t, "start-up on a tiny file / a program doing nothing", "BM_StartTiny", "BM_Nothing",
               1.3);
  // A board's cost grows with the work, not with what the folder holds.
  report_ratio(t, "100 uploads, rewrites and -D: 100,000 / 1,000", "BM_UploadsLargeBoard",
               "BM_UploadsSmallBoard", 1.5);
  report_ratio(t, "100 uploads from a list / by wildcard, 100,000", "BM_UploadsListLargeBoard",
               "BM_UploadsLargeBoard", 1.5);
  report_ratio(t, "whole board: 100,000 files / 1,000 files", "BM_WholeLargeBoard",
               "BM_WholeSmallBoard", 120);
  report_ratio(t, "50-folder batch / PIXVET_BENCH_BASELINE's", "BM_CorpusBatch",
               "BM_CorpusBatchBaseline", 1.0);
  // Peak memory flat in the folder's size: a few MiB more at the most.
  const long MemoryAllowanceKib = 4096;
  for (int i = 0; i < 2; ++i) {
    const long* kib = i == 0 ? uploads_kib : whole_kib;
    const long grown = kib[1] - kib[0];
    std::printf("%-46s %ld KiB / %ld KiB  (target +%ld KiB) %s\n",
                i == 0 ? "peak memory, 100 uploads on 1,000 / 100,000"
                       : "peak memory, whole board of 1,000 / 100,000",
                kib[0], kib[1], MemoryAllowanceKib,
                grown <= MemoryAllowanceKib ? "within" : "OVER");
  }
  std::printf("%-46s %ld KiB\n", "peak memory, a program doing nothing (the floor)", nothing_kib);
  std::printf("%-46s %ld KiB / %ld KiB\n", "peak memory, JPEG of 1 MiB / of 256 MiB", small_kib,
              large_kib);
  std::printf("%-46s %ld KiB\n", "peak memory, DECODE_CHECK, the photo's JPEG", decode_jpeg_kib);
  std::printf("%-46s %ld KiB / %ld KiB\n", "peak memory, DECODE_CHECK, PNG of 1 / 256 MiB",
              decode_small_kib, decode_large_kib);

  std::printf("\nDECODE_CHECK on a 2400 x 1600 photo, whole processes\n");
  report_ratio(t, "JPEG check / jpeginfo -c", "BM_DecodeCheckJpeg", "BM_JpeginfoC", 0.5);
  report_ratio(t, "JPEG check / djpeg -scale 1/8", "BM_DecodeCheckJpeg", "BM_DjpegEighth", 1.0);
  report_ratio(t, "PNG check / pngcheck", "BM_DecodeCheckPng", "BM_Pngcheck", 1.0);
  report_ratio(t, "GIF check / convert FILE null:", "BM_DecodeCheckGif", "BM_ConvertNull", 0.5);
  return 0;
}
