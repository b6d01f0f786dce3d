// (comments/comment.cpp)
// Copying a file's comment into the comment log, and rewriting a graphic
// through a work file put in its place in one step. The format's own parts
// (its row of the format table) read and write its bytes.
#include "comments/comment.h"

#include <cstdio>
#include <cstring>

#include "formats/format_table.h"
#include "formats/sauce.h"
#include "vocabulary/codes.h"
#include "vocabulary/files.h"
#include "vocabulary/messages.h"
#include "vocabulary/work_file.h"

namespace {

const char* const WorkFileName = "~PIXVET.CMT";

}  // namespace

void extract_comment(const CommentContext& context, Stream* stream, FileRecord* record) {
  Stream* log = context.comment_log;
  if (log == nullptr || context.disk_buffer == nullptr) return;
  // Shown as in every other report, so that a name cannot forge a line.
  char shown[2 * sizeof record->name + 1];
  stream_printf(log, "***** Comment extracted from:  %s *****\n",
                printable_text(record->name, shown, sizeof shown));
  if ((record->flags & FileFlag::Comment) != 0) {
    record->comment_steps |= CommentStep::Extracted;
    const FormatParts* parts = format_parts(record->format);
    if (parts != nullptr && parts->extract_comment != nullptr) {
      parts->extract_comment(stream, record, log, context.disk_buffer);
    }
    stream_puts(log, "\n");
  }
  if (record->sauce.present) log_sauce_record(log, &record->sauce);
}

Int write_comment_block(Stream* target, const FileRecord* record, const char* text) {
  if (text == nullptr) return 0;
  const FormatParts* parts = format_parts(record->format);
  if (parts == nullptr || parts->write_comment == nullptr) return 0;
  return parts->write_comment(target, text);
}

namespace {

// What a rewrite of the graphic changes; the work file and every check
// around it are the same for both.
enum class Rewrite : Int {
  Comment,   // the comment block stripped, replaced or inserted
  Metadata,  // the metadata left out
  Trim,      // the junk before a SAUCE tail left out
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

// Writes the new graphic into the work file through the format's rewrite;
// the metadata alone through its copy without it. 0, or -1 as soon as a
// seek, read or write fails, or the copy found nothing to leave out.
Int write_new_graphic(const FormatParts* parts, Stream* graphic, Stream* work,
                      const RewriteJob& job, Rewrite kind) {
  if (kind == Rewrite::Comment) {
    if (parts->rewrite(job, graphic, work) != 0) return -1;
  } else if (kind == Rewrite::Trim) {
    if (copy_without_junk_before_tail(graphic, work, job.record, job.buffer) != 0) return -1;
  } else if (parts->copy_without_metadata(graphic, work, job.metadata, job.buffer) <= 0) {
    return -1;
  }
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
                    MetadataScope metadata) {
  Stream* graphic = *held;
  const FormatParts* parts = format_parts(record->format);
  const char* step = (kind == Rewrite::Comment)    ? "comment"
                     : (kind == Rewrite::Metadata) ? "metadata"
                                                   : "trim";
  // Work beside the graphic, so the replace never crosses a drive. The new
  // file takes the graphic's name on disk, never the upper-cased one, so
  // that it keeps its spelling.
  char name[MaxPath + 1];
  WorkFile work;
  Int taken = WorkNameTaken;
  if (change_to_directory_of(full_path) == 0 && own_name(full_path, name, sizeof name) == 0) {
    // The junk cut's new file stays the caller's to rewrite once more, so
    // it is opened to be read too.
    taken = take_work_file(&work, WorkFileName, kind == Rewrite::Trim ? "w+b" : "wb", full_path);
  }
  if (taken == WorkNameTaken) {
    error_report(Severity::Error, "Can't create backup graphic file (%s)", step);
    return back_to_start(context, CommentBackupFailed);
  }
  if (taken != 0) {
    error_report(Severity::Error, "Can't open graphic work file(s)");
    return back_to_start(context, CommentOpenFailed);
  }

  if (has_template) {
    std::memset(context.comment_buffer, 0, size_t(CommentBufferSize));
    std::memcpy(context.comment_buffer, context.template_text, size_t(TemplateSize));
    expand_variables(context.variables, record, context.comment_buffer, CommentBufferSize);
  }

  const RewriteJob job = {record, strip, has_template ? context.comment_buffer : nullptr, metadata,
                          context.disk_buffer};
  Int code = write_new_graphic(parts, graphic, work.stream, job, kind);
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
  // A format without a comment block writes none.
  if (has_template && parts->write_comment != nullptr) {
    record->comment_steps |= CommentStep::Inserted;
  }
  return back_to_start(context, 0);
}

}  // namespace

namespace {

// Whether the metadata strip applies to the held graphic: on, a format
// with a metadata part, and metadata to leave out. A damaged file is
// reported and left as it is.
bool metadata_to_strip(const CommentContext& context, Stream* graphic, const char* full_path,
                       const FileRecord* record, Int* code) {
  *code = 0;
  const FormatParts* parts = format_parts(record->format);
  if (!context.metadata_strip || parts == nullptr || parts->copy_without_metadata == nullptr ||
      context.disk_buffer == nullptr) {
    return false;
  }
  // Counted first, so that a file without metadata is left untouched, and
  // a damaged one is never half copied.
  std::int32_t found =
      parts->copy_without_metadata(graphic, nullptr, context.metadata_strip, context.disk_buffer);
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
  if (format_parts(record->format) == nullptr) return 0;
  bool strip = (record->flags & FileFlag::Comment) != 0 && context.strip;
  bool has_template = context.template_text != nullptr && context.comment_buffer != nullptr;
  if (!strip && !has_template) return 0;
  // The metadata goes in the same rewrite: the new file is held write-only,
  // and no second rewrite could read it. A damaged file still gets its
  // comment.
  Int ignored = 0;
  MetadataScope metadata = metadata_to_strip(context, *held, full_path, record, &ignored)
                               ? context.metadata_strip
                               : NoMetadata;
  return rewrite_graphic(context, held, full_path, record, Rewrite::Comment, strip, has_template,
                         metadata);
}

Int cut_junk_before_tail(const CommentContext& context, Stream** held, const char* full_path,
                         FileRecord* record) {
  if (format_parts(record->format) == nullptr || context.disk_buffer == nullptr) return 0;
  return rewrite_graphic(context, held, full_path, record, Rewrite::Trim, false, false, NoMetadata);
}

Int strip_metadata(const CommentContext& context, Stream** held, const char* full_path,
                   FileRecord* record) {
  Int code = 0;
  if (!metadata_to_strip(context, *held, full_path, record, &code)) return code;
  return rewrite_graphic(context, held, full_path, record, Rewrite::Metadata, false, false,
                         context.metadata_strip);
}
