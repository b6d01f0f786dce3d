// (comments/comment.h)
// Copying a file's comment into the comment log, and rewriting the comment
// block of a GIF, JPEG or PNG file.
#ifndef PIXVET_COMMENTS_COMMENT_H_
#define PIXVET_COMMENTS_COMMENT_H_

#include <cstdint>

#include "formats/detect.h"
#include "platform/platform.h"
#include "variables/expand.h"
#include "vocabulary/record.h"

// What the comment steps apply to one file, as the run stands at the time.
struct CommentContext {
  Stream* comment_log;           // none: no extraction
  char* disk_buffer;             // DiskBufferSize bytes of scratch
  char* comment_buffer;          // CommentBufferSize bytes a template is expanded in, or none
  const char* gif_template;      // TemplateSize bytes, or none
  const char* jpeg_template;     // TemplateSize bytes, or none
  const char* png_template;      // TemplateSize bytes, or none
  bool gif_strip;                // GIF_STRIP_CMT: a GIF's old comment goes
  bool jpeg_strip;               // JPEG_STRIP_CMT
  bool png_strip;                // PNG_STRIP_CMT: every "Comment" text chunk goes
  bool metadata_strip;           // JPEG_STRIP_META: a JPEG's Exif and XMP segments go
  bool retain_dates;             // -R: the new file keeps the old one's stamp
  const char* start_directory;   // made current again after a rewrite
  VariableValues variables;      // for the template's @-variables
  CheckOptions insertion_check;  // the checker's walk to where a new block goes
};

// Writes the comment that the checker found in the open file to the
// comment log, under a header line naming the file; notes it in the
// record's comment_steps.
void extract_comment(const CommentContext& context, Stream* stream, FileRecord* record);

// Removes every CR byte of text in place; returns text.
char* strip_carriage_returns(char* text);

// Strips, replaces or inserts the comment block of the graphic at
// full_path, which *held holds open (denying all others) and which must
// still be new_size bytes long. On success the new file stands under the
// name and *held is a stream holding it in the same way (the old one is
// closed); updates new_size and notes in comment_steps what it did. With
// metadata_strip a JPEG's Exif and XMP segments go in the same rewrite
// (MetadataRemoved). 0 when done or nothing to do, else the StepFailure it
// reported, *held as it was.
Int replace_comment(const CommentContext& context, Stream** held, const char* full_path,
                    FileRecord* record);

// Takes the Exif and XMP segments out of the JPEG at full_path under the
// same terms as replace_comment, when metadata_strip is on and the file has
// any; sets MetadataRemoved and new_size. 0 when done or nothing to do,
// else the StepFailure it reported, the file and *held as they were. For a
// file that replace_comment rewrote, it did this in the same rewrite.
Int strip_metadata(const CommentContext& context, Stream** held, const char* full_path,
                   FileRecord* record);

// Copies up to count bytes from source to target through buffer
// (DiskBufferSize bytes); 0 when copied or the source ran out, -1 when the
// target took fewer.
Int copy_span(Stream* source, Stream* target, std::int32_t count, char* buffer);

// Writes text (none: nothing) as a comment block of the record's format; 0,
// or -1 when the target took fewer bytes.
Int write_comment_block(Stream* target, const FileRecord* record, const char* text);

#endif  // PIXVET_COMMENTS_COMMENT_H_
