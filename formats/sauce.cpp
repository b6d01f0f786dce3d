// (formats/sauce.cpp)
// The SAUCE tail (SAUCE 00.5): an end-of-file byte, an optional comment
// block and the 128-byte record, read from the end of any file, and moved
// up behind an image when the junk before it is cut.
#include "formats/sauce.h"

#include <cstdio>
#include <cstring>

#include "formats/detect.h"
#include "formats/parts.h"
#include "vocabulary/codes.h"

namespace {

// The record's fields (SAUCE 00.5, "SAUCE Record"), by offset.
const Int TitleOffset = 7;
const Int AuthorOffset = 42;
const Int GroupOffset = 62;
const Int DateOffset = 82;
const Int FileSizeOffset = 90;
const Int DataTypeOffset = 94;
const Int FileTypeOffset = 95;
const Int TInfoOffset = 96;  // TInfo1 to TInfo4, 16 bits each
const Int CommentsOffset = 104;
const Int TFlagsOffset = 105;
const Int TInfoSOffset = 106;
// "COMNT" before the lines ("Comment Block").
const Int CommentIdBytes = 5;
const std::uint8_t EndOfFile = 0x1A;

// The field of length bytes as a text: a control byte (a line break would
// split a description entry) becomes a blank, and the blanks and zeros
// that pad it are cut; a zero inside ends it.
void take_text(const std::uint8_t* field, Int length, char* text) {
  Int end = 0;
  for (Int i = 0; i < length && field[i] != 0; ++i) {
    std::uint8_t c = field[i];
    text[i] = (c < 0x20 || c == 0x7F) ? ' ' : char(c);
    if (text[i] != ' ') end = Int(i + 1);
  }
  text[end] = 0;
}

bool read_at(Stream* stream, std::int32_t at, void* buffer, std::int32_t count) {
  return stream_seek(stream, at, SeekStart) == 0 && stream_read(stream, buffer, count) == count;
}

void take_record(const std::uint8_t* bytes, SauceRecord* sauce) {
  take_text(bytes + TitleOffset, SauceTitleSize, sauce->title);
  take_text(bytes + AuthorOffset, SauceAuthorSize, sauce->author);
  take_text(bytes + GroupOffset, SauceGroupSize, sauce->group);
  take_text(bytes + DateOffset, SauceDateSize, sauce->date);
  sauce->file_size = le32_at(bytes + FileSizeOffset);
  sauce->data_type = bytes[DataTypeOffset];
  sauce->file_type = bytes[FileTypeOffset];
  for (Int i = 0; i < 4; ++i) sauce->tinfo[i] = le16_at(bytes + TInfoOffset + 2 * i);
  sauce->tflags = bytes[TFlagsOffset];
  take_text(bytes + TInfoSOffset, SauceFontSize, sauce->font);
}

// Reads the n lines of the comment block that starts at at into *sauce;
// false when the block is not there whole.
bool take_comments(Stream* stream, std::int32_t at, Int n, SauceRecord* sauce) {
  std::uint8_t id[CommentIdBytes];
  if (!read_at(stream, at, id, CommentIdBytes)) return false;
  if (std::memcmp(id, "COMNT", std::size_t(CommentIdBytes)) != 0) return false;
  for (Int i = 0; i < n; ++i) {
    std::uint8_t line[SauceCommentLineSize];
    if (stream_read(stream, line, SauceCommentLineSize) != SauceCommentLineSize) return false;
    take_text(line, SauceCommentLineSize, sauce->comments[i]);
  }
  sauce->comment_count = n;
  return true;
}

}  // namespace

void read_sauce_tail(Stream* stream, std::int32_t size, SauceRecord* sauce) {
  std::memset(sauce, 0, sizeof *sauce);
  if (size < SauceRecordBytes) return;
  std::uint8_t bytes[SauceRecordBytes];
  std::int32_t record_at = size - SauceRecordBytes;
  if (!read_at(stream, record_at, bytes, SauceRecordBytes)) return;
  // ID "SAUCE" and version "00"; a later version may change the layout.
  if (std::memcmp(bytes, "SAUCE00", 7) != 0) return;
  take_record(bytes, sauce);
  std::int32_t start = record_at;
  Int n = Int(bytes[CommentsOffset]);
  if (n > 0) {
    // A count whose block is missing or cut short makes no tail.
    start = record_at - CommentIdBytes - std::int32_t(n) * SauceCommentLineSize;
    if (start < 0 || !take_comments(stream, start, n, sauce)) {
      std::memset(sauce, 0, sizeof *sauce);
      return;
    }
  }
  std::uint8_t before = 0;
  if (start > 0 && read_at(stream, start - 1, &before, 1) && before == EndOfFile) {
    sauce->eof_byte = true;
    --start;
  }
  sauce->present = true;
  sauce->start = start;
  sauce->length = size - start;
}

bool fit_sauce_tail(SauceRecord* sauce, std::int32_t image_end) {
  if (!sauce->present) return false;
  if (sauce->start < image_end && sauce->eof_byte && sauce->start + 1 == image_end) {
    sauce->eof_byte = false;
    sauce->start += 1;
    sauce->length -= 1;
  }
  if (sauce->start >= image_end) return true;
  std::memset(sauce, 0, sizeof *sauce);
  return false;
}

bool ends_at_sauce_tail(const SauceRecord* sauce, std::int32_t size) {
  if (!sauce->present) return false;
  return size == sauce->start || (sauce->eof_byte && size == sauce->start + 1);
}

std::int32_t end_before_sauce_tail(const FileRecord* record) {
  std::int32_t end = record->original_size - record->junk_bytes;
  return record->sauce.present ? end - record->sauce.length : end;
}

Int copy_without_junk_before_tail(Stream* graphic, Stream* work, const FileRecord* record,
                                  char* buffer) {
  const SauceRecord* sauce = &record->sauce;
  const std::int32_t image = sauce->start - record->junk_bytes;
  if (stream_seek(graphic, 0, SeekStart) != 0) return -1;
  if (copy_span(graphic, work, image, buffer) != 0) return -1;
  // copy_span reads whole blocks, so the graphic stands past the image.
  if (stream_seek(graphic, sauce->start, SeekStart) != 0) return -1;
  if (copy_span(graphic, work, sauce->length - SauceRecordBytes, buffer) != 0) return -1;
  std::uint8_t bytes[SauceRecordBytes];
  if (!read_at(graphic, record->original_size - SauceRecordBytes, bytes, SauceRecordBytes)) {
    return -1;
  }
  // FileSize counts the data before the tail ("SAUCE Record"); a writer
  // that meant something else keeps its value.
  if (sauce->file_size == std::uint32_t(sauce->start)) {
    const std::uint32_t size = std::uint32_t(image);
    for (Int i = 0; i < 4; ++i) bytes[FileSizeOffset + i] = std::uint8_t(size >> (8 * i));
  }
  return stream_write(work, bytes, SauceRecordBytes) == SauceRecordBytes ? Int(0) : Int(-1);
}

namespace {

// The names of the data types and of the file types of the two that an
// art board lists most ("Data Type" and "File Type" tables).
const char* const DataTypes[] = {"None",       "Character", "Bitmap",  "Vector",    "Audio",
                                 "BinaryText", "XBin",      "Archive", "Executable"};
const char* const CharacterTypes[] = {"ASCII",  "ANSi", "ANSiMation", "RIP script", "PCBoard",
                                      "Avatar", "HTML", "Source",     "TundraDraw"};
const char* const BitmapTypes[] = {"GIF", "PCX", "LBM/IFF", "TGA", "FLI", "FLC", "BMP",
                                   "GL",  "DL",  "WPG",     "PNG", "JPG", "MPG", "AVI"};

template <std::size_t N>
const char* name_in(const char* const (&names)[N], std::uint8_t value) {
  return value < N ? names[value] : nullptr;
}

}  // namespace

void sauce_type_text(const SauceRecord* sauce, char* buffer, Int size) {
  const char* data = name_in(DataTypes, sauce->data_type);
  const char* file = nullptr;
  if (sauce->data_type == 1) file = name_in(CharacterTypes, sauce->file_type);
  if (sauce->data_type == SauceBitmap) file = name_in(BitmapTypes, sauce->file_type);
  char data_number[4];
  char file_number[4];
  snprintf(data_number, sizeof data_number, "%u", unsigned(sauce->data_type));
  snprintf(file_number, sizeof file_number, "%u", unsigned(sauce->file_type));
  snprintf(buffer, std::size_t(size), "%s/%s", data != nullptr ? data : data_number,
           file != nullptr ? file : file_number);
}

void log_sauce_record(Stream* log, const SauceRecord* sauce) {
  char type[32];
  sauce_type_text(sauce, type, sizeof type);
  stream_printf(log, "SAUCE title:   %s\n", sauce->title);
  stream_printf(log, "SAUCE author:  %s\n", sauce->author);
  stream_printf(log, "SAUCE group:   %s\n", sauce->group);
  stream_printf(log, "SAUCE date:    %s\n", sauce->date);
  stream_printf(log, "SAUCE type:    %s\n", type);
  if (sauce->data_type == SauceBitmap) {
    stream_printf(log, "SAUCE image:   %ux%u, %u bits\n", unsigned(sauce->tinfo[0]),
                  unsigned(sauce->tinfo[1]), unsigned(sauce->tinfo[2]));
  } else {
    stream_printf(log, "SAUCE info:    %u %u %u %u, flags %u, font '%s'\n",
                  unsigned(sauce->tinfo[0]), unsigned(sauce->tinfo[1]), unsigned(sauce->tinfo[2]),
                  unsigned(sauce->tinfo[3]), unsigned(sauce->tflags), sauce->font);
  }
  for (Int i = 0; i < sauce->comment_count; ++i) {
    stream_printf(log, "SAUCE comment: %s\n", sauce->comments[i]);
  }
}
