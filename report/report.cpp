// (report/report.cpp)
// The lines that describe one checked file, and the line that opens a log.
#include "report/report.h"

#include <cstdio>

#include "formats/format_table.h"
#include "vocabulary/codes.h"

const FlagText* flag_texts(Int* count) {
  static const FlagText Texts[] = {
      {FileFlag::Comment, "         Comment detected...\n", "comment"},
      {FileFlag::GifLite, "         GIFLITE compression detected...\n", "giflite"},
      {FileFlag::Interlaced, "         Interlaced image...\n", "interlaced"},
      {FileFlag::NoGlobalColorMap, "         No global color map...\n", "no_global_color_map"},
      {FileFlag::LocalColorMap, "         Local color map...\n", "local_color_map"},
      {FileFlag::JfifExtensions, "         JFIF extensions detected...\n", "jfif_extensions"},
      {FileFlag::MetadataRemoved, "         Metadata removed...\n", "metadata_removed"},
      {FileFlag::NotVerified, "         Image data too large to verify...\n", "not_verified"},
      {FileFlag::Junk, "         Junk detected in file...\n", "junk"},
      {FileFlag::NoDescription, "         No description available...\n", "no_description"},
      {FileFlag::Sauce, "         SAUCE record detected...\n", "sauce"},
      {FileFlag::SauceSizeDiffers, "         SAUCE size differs from the image...\n",
       "sauce_size_differs"},
  };
  *count = Int(sizeof Texts / sizeof Texts[0]);
  return Texts;
}

void report_file(const FileRecord* record, const ReportOptions& options) {
  char name[2 * RecordNameMax + 1];
  echo_message(false, "      %s:  %s ", printable_text(record->name, name, sizeof name),
               format_text(record->format));
  char variant[VariantTextSize];
  variant_text(record, variant, sizeof variant);
  const FormatParts* parts = format_parts(record->format);
  const VariantShown shown = (parts != nullptr) ? parts->variant_shown : VariantShown::None;
  if (shown == VariantShown::Bare) {
    echo_message(false, "%s ", variant);
  } else if (shown == VariantShown::Parenthesised) {
    echo_message(false, "(%s) ", variant);
  }
  if (parts != nullptr) {
    echo_message(false, " %dx%dx%s ", int(record->width), int(record->height), record->colors_text);
  }

  if (options.info_only) {
    echo_message(false, "\n");
  } else if (record->result != Passed) {
    const char* disposition = "\n";
    // What was done, not what was configured: a refused rename is no rename.
    if (record->disposed == RenameFailed) disposition = "  RENAMED!\n";
    if (record->disposed == DeleteFailed) disposition = "  DELETED!\n";
    echo_message(false, " Failed  (error %d)%s", -int(record->result), disposition);
  } else {
    echo_message(false, " Passed\n");
  }

  if (record->flags != 0 && !options.info_only) {
    Int count = 0;
    const FlagText* texts = flag_texts(&count);
    for (Int i = 0; i < count; ++i) {
      if ((record->flags & texts[i].flag) != 0) echo_message(true, "%s", texts[i].line);
    }
  }
  if (record->image_count > 1) {
    echo_message(true, "         %d images in file...\n", int(record->image_count));
  }
  if (record->junk_bytes != 0) {
    echo_message(true, "         Trimmed %ld bytes of junk...\n", long(record->junk_bytes));
  }
  // In 64 bits: new_size is -1 when the length could not be taken.
  if (std::int64_t(record->original_size) - record->new_size != record->junk_bytes) {
    echo_message(true, "         Original size / new size:  %ld / %ld\n",
                 long(record->original_size), long(record->new_size));
  }
}

void write_log_header(Stream* stream, const LogHeader& header) {
  stream_printf(stream, LogHeaderFormat, VersionText, VersionSuffix, header.run_date,
                header.run_time, environment_text(header.environment));
  stream_flush(stream);
}
