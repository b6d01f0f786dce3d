// (formats/format_table.h)
// The one format table: for each format, how it is recognised, its
// checker, what the configuration asks of it, how the report shows its
// variant, and its comment and metadata parts. The rooms above choose a
// format's parts here and nowhere else.
#ifndef PIXVET_FORMATS_FORMAT_TABLE_H_
#define PIXVET_FORMATS_FORMAT_TABLE_H_

#include <cstdint>

#include "config/settings.h"
#include "formats/detect.h"
#include "formats/parts.h"
#include "platform/platform.h"
#include "vocabulary/record.h"

// What the configuration asks of one format's files.
struct FormatSettings {
  MinResolution minimum;
  const char* info_format;       // the information format; "" for none, no entry update
  bool strip_comment;            // the file's own comment goes
  Int template_slot;             // the loaded template its comment rewrite writes
  MetadataScope strip_metadata;  // what of its metadata goes (a format with a metadata part)
};

// How the console shows a format's variant text after its name.
enum class VariantShown : Int {
  None,           // not at all
  Bare,           // "1.1 "
  Parenthesised,  // "(Windows) "
};

struct FormatParts {
  ImageFormat format;
  // Whether the first bytes (got of them, from offset 0) are this format's;
  // may read the stream further.
  bool (*detect)(const std::uint8_t* head, std::int32_t got, Stream* stream,
                 const DetectSwitches& switches);
  // Walks the file. A walk that passes notes in image_end where the image
  // ends (junk_after_image does, where the junk behind it is counted), and
  // check_by_format keeps a SAUCE tail from there on out of the junk: a new
  // format's row has SAUCE with nothing more. A walk that notes none leaves
  // the whole file its image's, and no tail is kept.
  ResultCode (*check)(Stream* stream, FileRecord* record, const CheckOptions& options);
  // Verifies the image data of a file whose walk passed, from the record the
  // walk filled: Passed, ImageDataDamaged or ImpossibleHeader (PrematureEnd
  // where the data ends early); Passed with FileFlag::NotVerified for an
  // image too large to verify in the memory allowed. None: the format has
  // no verifier yet.
  ResultCode (*decode)(Stream* stream, FileRecord* record, const CheckOptions& options);
  FormatSettings (*settings)(const Settings& settings);
  VariantShown variant_shown;
  // The comment parts; extract_comment and write_comment none for a format
  // without a comment block, rewrite none for one without comments at all
  // (no strip or template setting applies to it).
  void (*extract_comment)(Stream* stream, const FileRecord* record, Stream* log, char* buffer);
  Int (*write_comment)(Stream* target, const char* text);
  Int (*rewrite)(const RewriteJob& job, Stream* graphic, Stream* work);
  // The metadata part: the copy without the metadata scope names (no
  // target: a count), as copy_jpeg_without_metadata; none for a format
  // that has none to strip.
  std::int32_t (*copy_without_metadata)(Stream* source, Stream* target, MetadataScope scope,
                                        char* buffer);
};

// The row of format; none for Unknown and anything outside the table.
const FormatParts* format_parts(ImageFormat format);

// The comment templates the run loads, each into a slot of its own, in
// this order.
enum TemplateSlot : Int {
  GifTemplate = 0,  // a BMP's too
  JpegTemplate = 1,
  PngTemplate = 2,
};
const Int TemplateSlots = 3;

// The path of the template in slot, as the configuration names it; "" when
// none is named or its files are not checked.
const char* template_path(const Settings& settings, Int slot);

// What the configuration asks of files of format; for Unknown, nothing.
FormatSettings format_settings(const Settings& settings, ImageFormat format);

// What the checker of format applies: the configuration, -I, and scratch
// of DiskBufferSize bytes.
CheckOptions check_options(const Settings& settings, ImageFormat format, bool info_only,
                           char* work_buffer);

// The formats among those the settings let in whose image data this build
// cannot verify under DECODE_CHECK, as a text for the operator ("JPEG");
// none when it verifies every one's.
const char* formats_not_decoded(const Settings& settings);

// The switches of recognition that the configuration sets.
DetectSwitches detect_switches(const Settings& settings);

#endif  // PIXVET_FORMATS_FORMAT_TABLE_H_
