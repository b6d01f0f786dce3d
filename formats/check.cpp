// (formats/check.cpp)
// The choice of checker by format, through the format table, the SAUCE
// tail's place in what the walk leaves as junk, and the verification of
// the image data that DECODE_CHECK adds to a sound walk.
#include "formats/check.h"

#include <cstring>

#include "formats/format_table.h"
#include "formats/sauce.h"

namespace {

// The tail read before the walk, judged by where the image ended: behind
// it, it is no junk, and only the bytes between are cut. A bitmap record
// that gives other dimensions is noted; a zero means the writer gave none
// (SAUCE 00.5, "SAUCE Record": numeric fields are zero when not used).
void settle_sauce_tail(FileRecord* record) {
  SauceRecord* sauce = &record->sauce;
  if (!fit_sauce_tail(sauce, record->image_end)) return;
  record->flags |= FileFlag::Sauce;
  // A walk that cuts what follows the image had counted the tail in.
  if (record->junk_bytes != 0) record->junk_bytes = sauce->start - record->image_end;
  bool other_width = sauce->tinfo[0] != 0 && Int(sauce->tinfo[0]) != record->width;
  bool other_height = sauce->tinfo[1] != 0 && Int(sauce->tinfo[1]) != record->height;
  if (sauce->data_type == SauceBitmap && (other_width || other_height)) {
    record->flags |= FileFlag::SauceSizeDiffers;
  }
}

void forget_sauce_tail(FileRecord* record) {
  std::memset(&record->sauce, 0, sizeof record->sauce);
  record->flags &= std::uint16_t(~(FileFlag::Sauce | FileFlag::SauceSizeDiffers));
}

}  // namespace

ResultCode check_by_format(Stream* stream, FileRecord* record, const CheckOptions& options) {
  // Read first: a BMP's size field may end where the tail begins. -I reads
  // no more than the image's measurements.
  if (options.sauce && !options.info_only) {
    read_sauce_tail(stream, record->original_size, &record->sauce);
  }
  const FormatParts* parts = format_parts(record->format);
  if (parts == nullptr) return UnknownFormat;  // the whole file is the tail's to follow
  record->image_end = record->original_size;   // till the walk says where the image ends
  ResultCode result = parts->check(stream, record, options);
  if (result == Passed && options.sauce && !options.info_only) {
    settle_sauce_tail(record);
  } else if (record->sauce.present) {
    forget_sauce_tail(record);  // a failed image keeps no tail
  }
  // A file that fails its walk keeps the walk's code; -I judges nothing.
  if (result != Passed || !options.decode || options.info_only || parts->decode == nullptr) {
    return result;
  }
  result = parts->decode(stream, record, options);
  // A failed file is not cut.
  if (result != Passed) {
    record->junk_bytes = 0;
    if (record->sauce.present) forget_sauce_tail(record);
  }
  return result;
}
