// (fuzz/fuzz_support.cpp)
// The shared body of the fuzz targets: scratch file, settings, checks.
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "formats/bmp.h"
#include "formats/check.h"
#include "formats/detect.h"
#include "formats/format_table.h"
#include "formats/gif.h"
#include "formats/jpeg.h"
#include "formats/parts.h"
#include "formats/png.h"
#include "formats/webp.h"
#include "platform/platform.h"
#include "tests/support/result_codes.h"
#include "vocabulary/codes.h"

namespace {

char scratch_path[64];
char copy_path[72];  // the scratch file's name and ".copy"
char disk_buffer[DiskBufferSize];

void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}

void remove_scratch() {
  unlink(scratch_path);
  unlink(copy_path);
}

void write_scratch(const std::uint8_t* data, std::size_t size) {
  if (scratch_path[0] == 0) {
    // In memory where the host has it: each input is written and read three times.
    std::snprintf(scratch_path, sizeof scratch_path, "/dev/shm/pixvet-fuzz-XXXXXX");
    int fd = mkstemp(scratch_path);
    if (fd < 0) {
      std::snprintf(scratch_path, sizeof scratch_path, "/tmp/pixvet-fuzz-XXXXXX");
      fd = mkstemp(scratch_path);
    }
    require(fd >= 0, "a scratch file");
    close(fd);
    std::snprintf(copy_path, sizeof copy_path, "%s.copy", scratch_path);
    std::atexit(remove_scratch);
  }
  int fd = open(scratch_path, O_WRONLY | O_TRUNC);
  require(fd >= 0, "the scratch file opens");
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    require(n > 0, "the scratch file takes the bytes");
    done += std::size_t(n);
  }
  close(fd);
}

void check_record(FuzzChecker checker, ResultCode result, const FileRecord& r, std::int32_t size) {
  switch (checker) {
    case FuzzChecker::Png:
      require(checker_may_return(CodeSource::Png, result), "a PNG code");
      require((r.flags & ~(FileFlag::Comment | FileFlag::Interlaced)) == 0, "only PNG findings");
      require(r.image_count == 0 || r.image_count == 1, "one PNG image");
      break;
    case FuzzChecker::Gif:
      require(checker_may_return(CodeSource::Gif, result), "a GIF code");
      break;
    case FuzzChecker::Jpeg:
      require(checker_may_return(CodeSource::Jpeg, result), "a JPEG code");
      break;
    case FuzzChecker::Bmp:
      require(checker_may_return(CodeSource::Bmp, result), "a BMP code");
      require(r.variant >= 0 && r.variant <= 4, "a BMP variant");
      require(r.flags == 0 && r.junk_bytes == 0, "no BMP findings");
      break;
    case FuzzChecker::Webp:
      require(checker_may_return(CodeSource::Webp, result), "a WebP code");
      require(r.variant >= WebpLossy && r.variant <= WebpExtended, "a WebP variant");
      require((r.flags & ~FileFlag::NotVerified) == 0, "only WebP findings");
      require(r.image_count >= 0, "a WebP frame count");
      break;
  }
  require(r.junk_bytes >= 0 && r.junk_bytes <= size, "junk within the file");
  if (r.junk_bytes != 0) {
    require(result == Passed || result == BelowMinimum || result == GifNoImage ||
                result == GifLiteNotAllowed,
            "junk only after a sound walk");
  }
  if ((r.flags & FileFlag::Comment) != 0 && result == Passed) {
    require(r.comment_start >= 0 && r.comment_start < r.comment_end && r.comment_end <= size,
            "comment offsets inside the file");
  }
}

void run_once(FuzzChecker checker, std::int32_t size, CheckOptions options, bool info_only) {
  options.info_only = info_only;
  Stream* stream = open_shared(scratch_path, "rb", DenyWrite);
  require(stream != nullptr, "the scratch file opens as a stream");
  FileRecord record = {};
  record.original_size = size;
  ImageFormat format = detect_format(stream, true, options.bmp_modern, true);
  switch (checker) {
    case FuzzChecker::Gif:
      // Both versions, whatever the signature says.
      record.format = (format == ImageFormat::GIF87a || format == ImageFormat::GIF89a) ? format
                      : (size > 4 && (size & 1) != 0) ? ImageFormat::GIF87a
                                                      : ImageFormat::GIF89a;
      break;
    case FuzzChecker::Jpeg:
      record.format = ImageFormat::JPEG;
      break;
    case FuzzChecker::Bmp:
      record.format = ImageFormat::BMP;
      break;
    case FuzzChecker::Png:
      // Past the signature, whatever it says, so that the chunks are reached.
      record.format = ImageFormat::PNG;
      break;
    case FuzzChecker::Webp:
      record.format = ImageFormat::WebP;
      break;
  }
  // The walk, and under DECODE_CHECK the verifier of the image data after it.
  const ResultCode result = check_by_format(stream, &record, options);
  std::int32_t position = stream_tell(stream);
  // The JPEG walk starts at offset 2, past SOI, the PNG walk at 8, past the
  // signature, even in a shorter file.
  std::int32_t end = size;
  if (checker == FuzzChecker::Jpeg && size < 2) end = 2;
  if (checker == FuzzChecker::Png && size < PngSignatureBytes) end = PngSignatureBytes;
  require(position >= 0 && position <= end, "the walk stays inside the file");
  // Where a rewrite puts a new comment, and copies up to.
  if (result == Passed && checker != FuzzChecker::Bmp) {
    require(record.insert_at >= 0 && record.insert_at <= end, "insertion point inside the file");
  }
  check_record(checker, result, record, size);
  stream_close(stream);
}

// The whole of the file at path, or false.
bool read_whole(const char* path, std::string* bytes) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  bytes->clear();
  char chunk[4096];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes->append(chunk, got);
  std::fclose(file);
  return true;
}

// Copies the file at from without the metadata of scope into to, by the
// copy of format; the count.
std::int32_t strip_copy(const FormatParts* format, const char* from, const char* to,
                        MetadataScope scope) {
  Stream* source = open_shared(from, "rb", DenyWrite);
  require(source != nullptr, "the file to strip opens");
  Stream* target = open_shared(to, "wb", DenyReadWrite);
  require(target != nullptr, "the copy opens");
  std::int32_t removed = format->copy_without_metadata(source, target, scope, disk_buffer);
  require(stream_close(target) == 0, "the copy closes");
  stream_close(source);
  return removed;
}

// The metadata copy of arbitrary bytes: refused as damaged, or a copy that
// is no longer than the file, the file itself when nothing was left out,
// holds no metadata, and that the count without a target agrees with.
void check_metadata_copy(ImageFormat format, std::int32_t size, MetadataScope scope) {
  const FormatParts* parts = format_parts(format);
  Stream* source = open_shared(scratch_path, "rb", DenyWrite);
  require(source != nullptr, "the scratch file opens for the count");
  std::int32_t counted = parts->copy_without_metadata(source, nullptr, scope, disk_buffer);
  stream_close(source);
  std::int32_t removed = strip_copy(parts, scratch_path, copy_path, scope);
  require(removed == counted, "the count agrees with the copy");
  require(removed != MetadataCopyFailed, "no failed read or write");
  if (removed == MetadataDamaged) return;
  std::string input;
  std::string copied;
  require(read_whole(scratch_path, &input) && read_whole(copy_path, &copied), "both files read");
  require(std::int32_t(copied.size()) <= size, "the copy is no longer than the file");
  if (removed == 0) require(copied == input, "nothing left out, nothing changed");
  Stream* again = open_shared(copy_path, "rb", DenyWrite);
  require(again != nullptr, "the copy opens");
  require(parts->copy_without_metadata(again, nullptr, scope, disk_buffer) == 0,
          "the copy holds no metadata");
  stream_close(again);
}

}  // namespace

void fuzz_one(FuzzChecker checker, const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 20) return;
  write_scratch(data, size);
  CheckOptions options = {};
  options.work_buffer = disk_buffer;
  options.trim = true;
  // The last byte picks a minimum and ALLOW_GIFLITE, so those paths run too.
  Int pick = size > 0 ? Int(data[size - 1]) : Int(0);
  const Int minimum_bit = checker == FuzzChecker::Gif    ? 1
                          : checker == FuzzChecker::Jpeg ? 2
                          : checker == FuzzChecker::Bmp  ? 4
                          : checker == FuzzChecker::Png  ? 16
                                                         : 32;
  if ((pick & minimum_bit) != 0) options.minimum = {64, 64, 256};
  options.allow_giflite = (pick & 8) != 0;
  // And the rules for current files: which JPEG header, modern BMPs.
  options.jpeg_header = Int((pick >> 4) % 3);
  options.bmp_modern = (pick & 64) != 0;
  const std::int32_t length = std::int32_t(size);
  run_once(checker, length, options, false);
  run_once(checker, length, options, true);
  // The same walk with the image data verified after it.
  options.decode = true;
  run_once(checker, length, options, false);
  if (checker == FuzzChecker::Jpeg) {
    check_metadata_copy(ImageFormat::JPEG, length, PrivateMetadata);
    check_metadata_copy(ImageFormat::JPEG, length, AllMetadata);
  }
  if (checker == FuzzChecker::Png) check_metadata_copy(ImageFormat::PNG, length, PrivateMetadata);
  if (checker == FuzzChecker::Gif)
    check_metadata_copy(ImageFormat::GIF89a, length, PrivateMetadata);
  if (checker == FuzzChecker::Webp) check_metadata_copy(ImageFormat::WebP, length, PrivateMetadata);
}
