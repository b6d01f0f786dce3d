// (comments/metadata.h)
// Copying a JPEG without the APP1 segments that carry its Exif and XMP
// metadata: the camera, its serial number, the place a photo was taken.
#ifndef PIXVET_COMMENTS_METADATA_H_
#define PIXVET_COMMENTS_METADATA_H_

#include <cstdint>

#include "platform/platform.h"

// What copy_without_metadata found besides a count of removed segments.
enum MetadataCopy : std::int32_t {
  MetadataDamaged = -1,     // a segment runs past the end, or its identifier is cut short
  MetadataCopyFailed = -2,  // a seek or read of the source, or a write, failed
};

// Copies the JPEG in source, from offset 0, to target, leaving out every
// APP1 segment whose identifier is "Exif\0\0" or an XMP namespace; with no
// target it only counts them. Every other byte, image data, colour profile
// and bytes between segments alike, is copied as it stands. Returns the
// number of segments left out, or a negative MetadataCopy. buffer holds
// DiskBufferSize bytes.
std::int32_t copy_without_metadata(Stream* source, Stream* target, char* buffer);

// The same from the source's position, which stands between two segments,
// up to offset limit, also between two segments (to the end of the file
// when limit is negative): a part of a JPEG copied around a block that
// another step cuts or inserts. A limit the walk does not meet between
// segments makes the copy MetadataDamaged.
std::int32_t copy_part_without_metadata(Stream* source, Stream* target, std::int32_t limit,
                                        char* buffer);

#endif  // PIXVET_COMMENTS_METADATA_H_
