// (comments/comment.cpp)
// Copying a file's comment into the comment log, and rewriting the comment
// block of a graphic through a work file put in its place in one step.
#include "comments/comment.h"

#include <cstdio>
#include <cstring>

#include "comments/metadata.h"
#include "formats/check.h"
#include "formats/crc32.h"
#include "formats/jpeg.h"
#include "formats/png.h"
#include "vocabulary/codes.h"
#include "vocabulary/files.h"
#include "vocabulary/messages.h"
#include "vocabulary/work_file.h"

namespace {

const char* const WorkFileName = "~PIXVET.CMT";
const std::int32_t WholeFile = 2147483647;  // a copy count that means "to the end"
const Int SubBlockMax = 255;                // GIF89a data sub-blocks carry 1 to 255 bytes

// Writes text to the comment log as it stands, CRs removed; returns true
// when a zero byte ended it before length bytes.
bool log_comment_text(Stream* log, char* text, std::int32_t length) {
  bool ended = std::int32_t(std::strlen(text)) < length;
  stream_puts(log, strip_carriage_returns(text));
  return ended;
}

void extract_gif_comment(const CommentContext& context, Stream* stream) {
  ResultCode ignored = Passed;
  // read_sub_block gives 0 for the terminator and at the end of the file.
  for (;;) {
    Int count = read_sub_block(stream, context.disk_buffer, &ignored);
    if (count == 0) break;
    log_comment_text(context.comment_log, context.disk_buffer, count);
  }
}

void extract_jpeg_comment(const CommentContext& context, Stream* stream) {
  ResultCode ignored = Passed;
  // A length field below 2, which pixvet's 16-bit walk lets through, wraps
  // to more than 4096 here and is refused as too long.
  UInt text_length = UInt(read_be16(stream, &ignored) - 2);
  if (text_length > 4096) {
    error_report(Severity::Error, "JPEG comment too long to extract (length=%u)",
                 unsigned(text_length));
    return;
  }
  // disk_buffer has no room for 4096 bytes and a terminator, so the text
  // goes out in two pieces at most; a zero byte ends what is written.
  std::int32_t remaining = std::int32_t(text_length);
  bool ended = false;
  while (remaining > 0) {
    std::int32_t piece = remaining;
    if (piece > DiskBufferSize - 1) piece = DiskBufferSize - 1;
    std::int32_t got = stream_read(stream, context.disk_buffer, piece);
    if (got <= 0) break;
    context.disk_buffer[got] = 0;
    if (!ended) ended = log_comment_text(context.comment_log, context.disk_buffer, got);
    remaining -= got;
    if (got < piece) break;
  }
}

// The text of an iTXt chunk's data after its keyword (PNG, section
// 11.3.4.5): stands at the compression flag, and passes the method, the
// language tag and the translated keyword. Returns the flag, or -1 when
// the chunk ends first; *left is what remains of its data.
Int pass_itxt_fields(Stream* stream, std::uint32_t* left) {
  if (*left < 2) return -1;
  Int flag = stream_getc(stream);
  stream_getc(stream);  // compression method
  *left -= 2;
  for (Int zeros = 0; zeros < 2;) {  // language tag and translated keyword
    if (*left == 0) return -1;
    Int byte = stream_getc(stream);
    if (byte == StreamEof) return -1;
    --*left;
    if (byte == 0) ++zeros;
  }
  return flag;
}

// Writes count bytes of text from the stream to the comment log in pieces
// that fit disk_buffer; a zero byte ends what is written.
void log_text_from(const CommentContext& context, Stream* stream, std::uint32_t count) {
  bool ended = false;
  while (count > 0 && !ended) {
    std::int32_t piece =
        (count < std::uint32_t(DiskBufferSize - 1)) ? std::int32_t(count) : DiskBufferSize - 1;
    std::int32_t got = stream_read(stream, context.disk_buffer, piece);
    if (got <= 0) break;
    context.disk_buffer[got] = 0;
    ended = log_comment_text(context.comment_log, context.disk_buffer, got);
    count -= std::uint32_t(got);
    if (got < piece) break;
  }
}

// Every "Comment" text chunk from comment_start to comment_end, the others
// passed over; the texts one after another, a line end between two. A
// compressed text is not inflated, only noted.
void extract_png_comments(const CommentContext& context, Stream* stream, const FileRecord* record) {
  std::int32_t at = record->comment_start;
  bool first = true;
  while (at < record->comment_end) {
    PngChunkHead head;
    if (stream_seek(stream, at, SeekStart) != 0 || read_png_chunk_head(stream, &head) != 0) break;
    // The check let through no length that runs past the file's end.
    if (head.length > std::uint32_t(record->comment_end - at - PngChunkHeadBytes - PngCrcBytes)) {
      break;
    }
    std::uint8_t keyword[PngKeywordRead];
    std::int32_t want =
        head.length < std::uint32_t(PngKeywordRead) ? std::int32_t(head.length) : PngKeywordRead;
    if (is_text_chunk(head) && is_comment_keyword(keyword, stream_read(stream, keyword, want))) {
      if (!first) stream_puts(context.comment_log, "\n");
      first = false;
      std::uint32_t left = head.length - std::uint32_t(PngKeywordRead);
      Int flag = 0;
      if (head.type[0] == 'z') flag = 1;
      if (head.type[0] == 'i') flag = pass_itxt_fields(stream, &left);
      if (flag == 0) {
        log_text_from(context, stream, left);
      } else if (flag > 0) {
        stream_puts(context.comment_log, "(compressed comment not extracted)");
      }
    }
    at += PngChunkHeadBytes + std::int32_t(head.length) + PngCrcBytes;
  }
}

}  // namespace

void extract_comment(const CommentContext& context, Stream* stream, FileRecord* record) {
  Stream* log = context.comment_log;
  if (log == nullptr || context.disk_buffer == nullptr) return;
  record->comment_steps |= CommentStep::Extracted;
  stream_printf(log, "***** Comment extracted from:  %s *****\n", record->name);
  if (record->format == ImageFormat::PNG) {
    extract_png_comments(context, stream, record);
  } else if (stream_seek(stream, record->comment_start + 2, SeekStart) == 0) {
    // Both blocks open with two bytes (0x21 0xFE, or 0xFF 0xFE) before their text.
    if (record->format == ImageFormat::GIF87a || record->format == ImageFormat::GIF89a) {
      extract_gif_comment(context, stream);
    } else if (record->format == ImageFormat::JPEG) {
      extract_jpeg_comment(context, stream);
    }
  }
  stream_puts(log, "\n");
}

char* strip_carriage_returns(char* text) {
  char* to = text;
  for (const char* from = text; *from != 0; ++from) {
    if (*from != '\r') *to++ = *from;
  }
  *to = 0;
  return text;
}

Int copy_span(Stream* source, Stream* target, std::int32_t count, char* buffer) {
  while (count != 0) {
    std::int32_t got = stream_read(source, buffer, DiskBufferSize);
    if (got <= 0) return 0;
    std::int32_t want = (got < count) ? got : count;
    if (stream_write(target, buffer, want) != want) return -1;
    count -= want;
  }
  return 0;
}

Int write_comment_block(Stream* target, const FileRecord* record, const char* text) {
  if (text == nullptr) return 0;
  std::int32_t length = std::int32_t(std::strlen(text));

  if (record->format == ImageFormat::JPEG) {
    // COM segment (T.81 B.2.4.5): the length counts itself, not the marker.
    std::uint8_t head[4] = {0xFF, 0xFE, std::uint8_t((length + 2) >> 8), std::uint8_t(length + 2)};
    if (stream_write(target, head, 4) != 4) return -1;
    if (stream_write(target, text, length) != length) return -1;
    return 0;
  }
  if (record->format == ImageFormat::PNG) {
    // A tEXt chunk (PNG, section 11.3.4.3): keyword, zero, text, and the
    // CRC over type and data.
    static const std::uint8_t KeywordAndType[] = {'t', 'E', 'X', 't', 'C', 'o',
                                                  'm', 'm', 'e', 'n', 't', 0};
    std::uint32_t data_length = std::uint32_t(length) + std::uint32_t(PngKeywordRead);
    std::uint8_t head[4] = {std::uint8_t(data_length >> 24), std::uint8_t(data_length >> 16),
                            std::uint8_t(data_length >> 8), std::uint8_t(data_length)};
    std::uint32_t crc = crc32_update(0, KeywordAndType, sizeof KeywordAndType);
    crc = crc32_update(crc, reinterpret_cast<const std::uint8_t*>(text), length);
    std::uint8_t tail[4] = {std::uint8_t(crc >> 24), std::uint8_t(crc >> 16),
                            std::uint8_t(crc >> 8), std::uint8_t(crc)};
    if (stream_write(target, head, 4) != 4) return -1;
    if (stream_write(target, KeywordAndType, sizeof KeywordAndType) != sizeof KeywordAndType) {
      return -1;
    }
    if (stream_write(target, text, length) != length) return -1;
    if (stream_write(target, tail, 4) != 4) return -1;
    return 0;
  }
  if (record->format != ImageFormat::GIF87a && record->format != ImageFormat::GIF89a) return 0;

  // Comment Extension (GIF89a, section 24): data sub-blocks, then the
  // block terminator.
  const std::uint8_t head[2] = {0x21, 0xFE};
  if (stream_write(target, head, 2) != 2) return -1;
  while (length > 0) {
    std::int32_t piece = (length > SubBlockMax) ? SubBlockMax : length;
    if (stream_putc(target, Int(piece)) == StreamEof) return -1;
    if (stream_write(target, text, piece) != piece) return -1;
    text += piece;
    length -= piece;
  }
  if (stream_putc(target, 0x00) == StreamEof) return -1;
  return 0;
}

namespace {

// Where a new block goes in the graphic: after the global colour table
// (GIF), after the first frame header (JPEG), after IHDR (PNG), at the
// start (BMP); -1 when the graphic cannot be positioned or read.
std::int32_t insertion_point(const CheckOptions& options, Stream* graphic, FileRecord* record) {
  // Only the stream's position is wanted; the results were known before.
  if (stream_seek(graphic, 0, SeekStart) != 0) return -1;
  if (record->format == ImageFormat::BMP) return 0;
  check_by_format(graphic, record, options);
  // A read error stops the walk short of the point.
  if (stream_error(graphic) != 0) return -1;
  return stream_tell(graphic);
}

// Copies the PNG's chunks from offset from up to to, leaving out every
// "Comment" text chunk; 0, or -1 as soon as a seek, read or write fails.
Int copy_png_without_comments(Stream* graphic, Stream* work, std::int32_t from, std::int32_t to,
                              char* buffer) {
  std::int32_t at = from;
  while (at < to) {
    PngChunkHead head;
    if (stream_seek(graphic, at, SeekStart) != 0 || read_png_chunk_head(graphic, &head) != 0) {
      return -1;
    }
    if (head.length > std::uint32_t(to - at - PngChunkHeadBytes - PngCrcBytes)) return -1;
    std::int32_t whole = PngChunkHeadBytes + std::int32_t(head.length) + PngCrcBytes;
    std::uint8_t keyword[PngKeywordRead];
    std::int32_t want =
        head.length < std::uint32_t(PngKeywordRead) ? std::int32_t(head.length) : PngKeywordRead;
    bool comment =
        is_text_chunk(head) && is_comment_keyword(keyword, stream_read(graphic, keyword, want));
    if (!comment) {
      if (stream_seek(graphic, at, SeekStart) != 0) return -1;
      if (copy_span(graphic, work, whole, buffer) != 0) return -1;
    }
    at += whole;
  }
  return stream_seek(graphic, to, SeekStart) == 0 ? 0 : -1;
}

// The template of the format's comment, or none.
const char* comment_template(const CommentContext& context, ImageFormat format) {
  if (format == ImageFormat::PNG) return context.png_template;
  return format == ImageFormat::JPEG ? context.jpeg_template : context.gif_template;
}

// What a rewrite of the graphic changes; the work file and every check
// around it are the same for both.
enum class Rewrite : Int {
  Comment,   // the comment block stripped, replaced or inserted
  Metadata,  // the Exif and XMP segments left out
};

// The end of every work file: nothing failed on the way, and all of it is
// out of the program's hands. 0 or -1.
Int finish_writing(Stream* graphic, Stream* work) {
  // A copy takes a short read for the end of the file; a failed read would
  // otherwise pass for one.
  if (stream_error(graphic) != 0 || stream_error(work) != 0) return -1;
  if (stream_flush(work) != 0) return -1;
  return 0;
}

// Copies the graphic, standing at offset start, up to offset end (to its
// end when negative) into work; with removed, without the metadata, adding
// the segments left out to *removed. 0, or -1 when the copy failed.
Int copy_part(Stream* graphic, Stream* work, std::int32_t start, std::int32_t end, char* buffer,
              std::int32_t* removed) {
  if (removed == nullptr) {
    return copy_span(graphic, work, end < 0 ? WholeFile : end - start, buffer);
  }
  std::int32_t left_out = copy_part_without_metadata(graphic, work, end, buffer);
  if (left_out < 0) return -1;
  *removed += left_out;
  return 0;
}

// Writes the new graphic into the work file: everything before the old
// block or the insertion point, the new block, the rest, the metadata left
// out when asked. 0, or -1 as soon as a seek, read or write fails.
Int write_new_graphic(const CommentContext& context, Stream* graphic, Stream* work,
                      FileRecord* record, bool strip, bool has_template, bool metadata) {
  char* buffer = context.disk_buffer;
  const char* text = context.comment_buffer;
  std::int32_t removed = 0;
  std::int32_t* left_out = metadata ? &removed : nullptr;
  std::int32_t rest = 0;  // where the part after the block begins
  if (record->format == ImageFormat::PNG) {
    // The new chunk goes right after IHDR; the old comments, which may
    // stand anywhere among the chunks, are left out one by one.
    std::int32_t point = insertion_point(context.insertion_check, graphic, record);
    if (point < 0) return -1;
    if (stream_seek(graphic, 0, SeekStart) != 0) return -1;
    if (copy_span(graphic, work, point, buffer) != 0) return -1;
    if (has_template && write_comment_block(work, record, text) != 0) return -1;
    rest = point;
    if (strip) {
      if (stream_seek(graphic, point, SeekStart) != 0) return -1;
      if (copy_span(graphic, work, record->comment_start - point, buffer) != 0) return -1;
      if (copy_png_without_comments(graphic, work, record->comment_start, record->comment_end,
                                    buffer) != 0) {
        return -1;
      }
      rest = record->comment_end;
    } else if (stream_seek(graphic, point, SeekStart) != 0) {
      return -1;
    }
  } else if (strip) {
    if (stream_seek(graphic, 0, SeekStart) != 0) return -1;
    if (copy_part(graphic, work, 0, record->comment_start, buffer, left_out) != 0) return -1;
    if (stream_seek(graphic, record->comment_end, SeekStart) != 0) return -1;
    if (has_template && write_comment_block(work, record, text) != 0) return -1;
    rest = record->comment_end;
  } else {
    std::int32_t point = insertion_point(context.insertion_check, graphic, record);
    if (point < 0) return -1;
    if (stream_seek(graphic, 0, SeekStart) != 0) return -1;
    if (copy_part(graphic, work, 0, point, buffer, left_out) != 0) return -1;
    if (record->format == ImageFormat::GIF87a) {
      // A comment extension needs version 89a (GIF89a, section 17).
      if (stream_seek(work, 4, SeekStart) != 0) return -1;
      if (stream_putc(work, '9') == StreamEof) return -1;
      if (stream_seek(work, 0, SeekEnd) != 0) return -1;
    }
    // copy_span reads whole blocks, so the graphic stands past point.
    if (stream_seek(graphic, point, SeekStart) != 0) return -1;
    if (write_comment_block(work, record, text) != 0) return -1;
    rest = point;
  }
  if (copy_part(graphic, work, rest, -1, buffer, left_out) != 0) return -1;
  // Asked for because the file has some: none found now is no such file.
  if (metadata && removed == 0) return -1;
  return finish_writing(graphic, work);
}

// Writes the graphic without its metadata segments into the work file; 0,
// or -1 when the walk found nothing to leave out, or failed.
Int write_without_metadata(const CommentContext& context, Stream* graphic, Stream* work) {
  if (copy_without_metadata(graphic, work, context.disk_buffer) <= 0) return -1;
  return finish_writing(graphic, work);
}

// Copies the last component of path (the name as the directory search
// found it, spelled as it is on disk) into buffer; 0, or -1 when it does
// not fit.
Int own_name(const char* path, char* buffer, std::int32_t size) {
  const char* name = name_part(path);
  if (true_name(name, buffer, size) == 0) return 0;
  if (std::int32_t(std::strlen(name)) >= size) return -1;
  snprintf(buffer, size_t(size), "%s", name);
  return 0;
}

// The work file's full name, for the operator: the graphic's directory as
// given, then the work name.
void report_leftover(const char* full_path) {
  error_report(Severity::Warning, "Can't delete graphic work file '%.*s%s'",
               int(directory_part_length(full_path)), full_path, WorkFileName);
}

Int back_to_start(const CommentContext& context, Int code) {
  change_to_directory_of(context.start_directory);
  return code;
}

}  // namespace

namespace {

// Rewrites the graphic through a work file beside it, put in its place in
// one step; until then the graphic stays whole under its name, and any
// failure only drops the work file. 0, or the StepFailure it reported.
Int rewrite_graphic(const CommentContext& context, Stream** held, const char* full_path,
                    FileRecord* record, Rewrite kind, bool strip, bool has_template,
                    bool metadata) {
  Stream* graphic = *held;
  const char* step = (kind == Rewrite::Comment) ? "comment" : "metadata";
  // Work beside the graphic, so the replace never crosses a drive. The new
  // file takes the graphic's name on disk, never the upper-cased one, so
  // that it keeps its spelling.
  char name[MaxPath + 1];
  if (change_to_directory_of(full_path) != 0 || own_name(full_path, name, sizeof name) != 0 ||
      clear_work_file(WorkFileName, full_path) != 0) {
    error_report(Severity::Error, "Can't create backup graphic file (%s)", step);
    return back_to_start(context, CommentBackupFailed);
  }

  const char* template_text = comment_template(context, record->format);
  if (has_template) {
    std::memset(context.comment_buffer, 0, size_t(CommentBufferSize));
    std::memcpy(context.comment_buffer, template_text, size_t(TemplateSize));
    expand_variables(context.variables, record, context.comment_buffer, CommentBufferSize);
  }

  WorkFile work;
  if (open_work_file(&work, WorkFileName, "wb") != 0) {
    error_report(Severity::Error, "Can't open graphic work file(s)");
    return back_to_start(context, CommentOpenFailed);
  }

  Int code = (kind == Rewrite::Comment) ? write_new_graphic(context, graphic, work.stream, record,
                                                            strip, has_template, metadata)
                                        : write_without_metadata(context, graphic, work.stream);
  std::int32_t length = -1;
  if (code == 0) {
    length = file_length(work.stream);
    if (length < 0) code = -1;
  }
  if (code == 0 && context.retain_dates) {
    set_file_stamp(work.stream, record->stamp_date, record->stamp_time);
  }
  if (code == 0 && stream_sync(work.stream) != 0) code = -1;
  // An uploader that takes no lock may have added to the graphic since it
  // was measured; the new file would lose those bytes. Asked as late as
  // can be, right before the replace.
  bool changed = code == 0 && file_length(graphic) != record->new_size;
  if (changed) code = -1;
  if (code == 0 && finish_work_file(&work, WorkFileName, name, graphic) != 0) code = -1;

  if (code != 0) {
    // Dropped before any report, whose pause would otherwise leave it there
    // for another run to meet.
    bool left = drop_work_file(&work, WorkFileName) != 0;
    if (changed) {
      error_report(Severity::Error,
                   "Graphic file '%s' changed during the %s rewrite, not rewritten", name, step);
    } else {
      error_report(Severity::Error, "Can't write new graphic file '%s' (%s)", name, step);
    }
    if (left) report_leftover(full_path);
    return back_to_start(context, CommentWriteFailed);
  }
  // The new file is the graphic now, and the caller holds it in the old
  // one's place until the file is done with: another run must not take
  // it up meanwhile. Synced, it has nothing left for a close to lose.
  stream_close(graphic);
  *held = work.stream;
  record->new_size = length;
  if (metadata) record->flags |= FileFlag::MetadataRemoved;
  if (strip) record->comment_steps |= CommentStep::Stripped;
  // A BMP has no comment block; its rewrite writes none.
  if (has_template && record->format != ImageFormat::BMP) {
    record->comment_steps |= CommentStep::Inserted;
  }
  return back_to_start(context, 0);
}

}  // namespace

namespace {

// Whether the metadata strip applies to the held graphic: on, a JPEG, and
// segments to leave out. A damaged file is reported and left as it is.
bool metadata_to_strip(const CommentContext& context, Stream* graphic, const char* full_path,
                       const FileRecord* record, Int* code) {
  *code = 0;
  if (!context.metadata_strip || record->format != ImageFormat::JPEG ||
      context.disk_buffer == nullptr) {
    return false;
  }
  // Counted first, so that a file without metadata is left untouched, and
  // a damaged one is never half copied.
  std::int32_t found = copy_without_metadata(graphic, nullptr, context.disk_buffer);
  if (found == MetadataDamaged) {
    error_report(Severity::Error,
                 "Can't remove metadata from '%s': a segment runs past the end, not rewritten",
                 full_path);
    *code = CommentWriteFailed;
  } else if (found < 0) {
    error_report(Severity::Error, "Can't read graphic file '%s' (metadata)", full_path);
    *code = CommentWriteFailed;
  }
  return found > 0;
}

}  // namespace

Int replace_comment(const CommentContext& context, Stream** held, const char* full_path,
                    FileRecord* record) {
  bool is_jpeg = record->format == ImageFormat::JPEG;
  bool is_png = record->format == ImageFormat::PNG;
  bool strip_setting = is_png    ? context.png_strip
                       : is_jpeg ? context.jpeg_strip
                                 : context.gif_strip;
  bool strip = (record->flags & FileFlag::Comment) != 0 && strip_setting;
  const char* template_text = comment_template(context, record->format);
  bool has_template = template_text != nullptr && context.comment_buffer != nullptr;
  if (!strip && !has_template) return 0;
  // The metadata goes in the same rewrite: the new file is held write-only,
  // and no second rewrite could read it. A damaged file still gets its
  // comment.
  Int ignored = 0;
  bool metadata = metadata_to_strip(context, *held, full_path, record, &ignored);
  return rewrite_graphic(context, held, full_path, record, Rewrite::Comment, strip, has_template,
                         metadata);
}

Int strip_metadata(const CommentContext& context, Stream** held, const char* full_path,
                   FileRecord* record) {
  Int code = 0;
  if (!metadata_to_strip(context, *held, full_path, record, &code)) return code;
  return rewrite_graphic(context, held, full_path, record, Rewrite::Metadata, false, false, true);
}
