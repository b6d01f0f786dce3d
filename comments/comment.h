// (comments/comment.h)
// Copying a file's comment into the comment log, and the one safe rewrite
// of a graphic: its comment block stripped, replaced or inserted, its
// metadata left out, by the parts of its format.
#ifndef PIXVET_COMMENTS_COMMENT_H_
#define PIXVET_COMMENTS_COMMENT_H_

#include <cstdint>

#include "formats/parts.h"
#include "platform/platform.h"
#include "variables/expand.h"
#include "vocabulary/record.h"

// What the comment steps apply to one file of one format, as the run
// stands at the time.
struct CommentContext {
  Stream* comment_log;           // none: no extraction
  char* disk_buffer;             // DiskBufferSize bytes of scratch
  char* comment_buffer;          // CommentBufferSize bytes a template is expanded in, or none
  const char* template_text;     // the format's template, TemplateSize bytes, or none
  bool strip;                    // the format's strip setting: its old comment goes
  MetadataScope metadata_strip;  // what of its metadata goes (a format with a metadata part)
  bool retain_dates;             // -R: the new file keeps the old one's stamp
  const char* start_directory;   // made current again after a rewrite
  VariableValues variables;      // for the template's @-variables
};

// Writes the comment that the checker found in the open file, and the
// fields and lines of its SAUCE record, to the comment log, under a header
// line naming the file; notes the comment in the record's comment_steps.
void extract_comment(const CommentContext& context, Stream* stream, FileRecord* record);

// Strips, replaces or inserts the comment block of the graphic at
// full_path, which *held holds open (denying all others) and which must
// still be new_size bytes long. On success the new file stands under the
// name and *held is a stream holding it in the same way (the old one is
// closed); updates new_size and notes in comment_steps what it did. With
// metadata_strip the metadata goes in the same rewrite (MetadataRemoved).
// 0 when done or nothing to do, else the StepFailure it reported, *held as
// it was.
Int replace_comment(const CommentContext& context, Stream** held, const char* full_path,
                    FileRecord* record);

// Cuts the junk_bytes before the graphic's SAUCE tail by writing the image
// and the tail behind it (FileSize following the cut) into a work file put
// in its place, under the same terms as replace_comment; *held then holds
// the new file, readable for the rewrites after it. 0, or the StepFailure
// it reported, the file and *held as they were.
Int cut_junk_before_tail(const CommentContext& context, Stream** held, const char* full_path,
                         FileRecord* record);

// Takes the metadata out of the graphic at full_path under the same terms
// as replace_comment, when metadata_strip is on and the file has any; sets MetadataRemoved and
// new_size. 0 when done or nothing to do, else the StepFailure it reported, the file and *held as
// they were. For a file that replace_comment rewrote, it did this in the same rewrite.
Int strip_metadata(const CommentContext& context, Stream** held, const char* full_path,
                   FileRecord* record);

// Writes text (none: nothing) as a comment block of the record's format; 0,
// or -1 when the target took fewer bytes.
Int write_comment_block(Stream* target, const FileRecord* record, const char* text);

#endif  // PIXVET_COMMENTS_COMMENT_H_
