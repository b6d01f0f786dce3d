// (formats/sauce.h)
// The SAUCE tail that art files carry after their data, in any format:
// found and read at the end of the file, fitted behind an image, moved up
// behind it when the junk before it is cut, and written to the comment log.
#ifndef PIXVET_FORMATS_SAUCE_H_
#define PIXVET_FORMATS_SAUCE_H_

#include <cstdint>

#include "platform/platform.h"
#include "vocabulary/record.h"

const Int SauceRecordBytes = 128;

// Reads the tail that ends the open file, size bytes long, into *sauce:
// present when the last 128 bytes are a record of version 00 and the
// comment block it counts stands whole before it; else all of *sauce is
// zero.
void read_sauce_tail(Stream* stream, std::int32_t size, SauceRecord* sauce);

// Whether the tail starts at or after image_end, where an image's data
// ends; its end-of-file byte is the image's when it is the image's last
// byte, and the tail starts after it. A tail that does not fit is
// cleared.
bool fit_sauce_tail(SauceRecord* sauce, std::int32_t image_end);

// Whether a BMP's file-size field, size, names the tail's start, with or
// without its end-of-file byte.
bool ends_at_sauce_tail(const SauceRecord* sauce, std::int32_t size);

// Where the bytes before the tail end once the junk is cut: the limit of an
// image's data.
std::int32_t end_before_sauce_tail(const FileRecord* record);

// Copies the graphic's image and, right behind it, its tail into work,
// leaving out the junk_bytes between them; the tail's FileSize is set to
// the image's length where it held the length before the cut. 0, or -1
// when a seek, read or write failed.
Int copy_without_junk_before_tail(Stream* graphic, Stream* work, const FileRecord* record,
                                  char* buffer);

// "Bitmap/GIF", "Character/ANSi"; the numbers where the table has no name.
void sauce_type_text(const SauceRecord* sauce, char* buffer, Int size);

// Writes the record's fields and comment lines to the comment log, one
// line each.
void log_sauce_record(Stream* log, const SauceRecord* sauce);

#endif  // PIXVET_FORMATS_SAUCE_H_
