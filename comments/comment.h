// (comments/comment.h)
// Copying a file's comment into the comment log, and rewriting the comment
// block of a GIF or JPEG file.
#ifndef PIXVET_COMMENTS_COMMENT_H_
#define PIXVET_COMMENTS_COMMENT_H_

#include <cstdint>

#include "platform/platform.h"
#include "vocabulary/record.h"

// Writes the comment that the checker found in the open file to the
// comment log, under a header line naming the file.
void extract_comment(Stream* stream, const FileRecord* record);

// Removes every CR byte of text in place; returns text.
char* strip_carriage_returns(char* text);

// Strips, replaces or inserts the comment block of the graphic at
// full_path, which graphic holds open (denying all others) and which must
// still be new_size bytes long. Leaves graphic open, its file replaced on
// success; updates new_size. 0 when done or nothing to do, else the
// StepFailure it reported.
Int replace_comment(Stream* graphic, const char* full_path, FileRecord* record);

// Copies up to count bytes from source to target through disk_buffer; 0
// when copied or the source ran out, -1 when the target took fewer.
Int copy_span(Stream* source, Stream* target, std::int32_t count);

// Writes comment_buffer as a block of the record's format; 0, or -1 when
// the target took fewer bytes.
Int write_comment_block(Stream* target, const FileRecord* record);

#endif  // PIXVET_COMMENTS_COMMENT_H_
