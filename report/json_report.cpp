// (report/json_report.cpp)
// The JSON lines of the machine-readable report, written straight to their
// stream: nothing is held but the line being written.
#include "report/json_report.h"

#include <cstdio>

#include "formats/sauce.h"
#include "report/report.h"
#include "vocabulary/codes.h"

namespace {

// Code page 437 from 80h to FFh (the box, block and Greek characters).
const std::uint16_t UpperHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80h
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90h
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0h
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0h
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0h
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0h
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0h
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0h
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  //
};

const char* truth(bool value) { return value ? "true" : "false"; }

// The flags by their names, lowest bit first.
void write_flags(Stream* json, std::uint16_t flags) {
  stream_puts(json, "[");
  bool first = true;
  for (std::uint16_t bit = 1; bit != 0; bit = std::uint16_t(bit << 1)) {
    if ((flags & bit) == 0) continue;
    if (!first) stream_puts(json, ",");
    first = false;
    const char* name = nullptr;
    Int count = 0;
    const FlagText* texts = flag_texts(&count);
    for (Int i = 0; i < count; ++i) {
      if (texts[i].flag == bit) name = texts[i].name;
    }
    // A finding this writer has no name for yet still shows, by its bit.
    if (name != nullptr) {
      stream_printf(json, "\"%s\"", name);
    } else {
      stream_printf(json, "\"flag_%04x\"", unsigned(bit));
    }
  }
  stream_puts(json, "]");
}

void write_field(Stream* json, const char* name, const char* text) {
  stream_printf(json, ",\"%s\":", name);
  write_json_text(json, text);
}

// The SAUCE record's fields, its type by name, and its comment lines.
void write_sauce(Stream* json, const SauceRecord* sauce) {
  stream_puts(json, ",\"sauce\":{\"title\":");
  write_json_text(json, sauce->title);
  write_field(json, "author", sauce->author);
  write_field(json, "group", sauce->group);
  write_field(json, "date", sauce->date);
  char type[32];
  sauce_type_text(sauce, type, sizeof type);
  stream_printf(json, ",\"data_type\":%u,\"file_type\":%u", unsigned(sauce->data_type),
                unsigned(sauce->file_type));
  write_field(json, "type_text", type);
  stream_printf(json, ",\"tinfo\":[%u,%u,%u,%u],\"tflags\":%u", unsigned(sauce->tinfo[0]),
                unsigned(sauce->tinfo[1]), unsigned(sauce->tinfo[2]), unsigned(sauce->tinfo[3]),
                unsigned(sauce->tflags));
  write_field(json, "font", sauce->font);
  if (sauce->data_type == SauceBitmap) {
    stream_printf(json, ",\"width\":%u,\"height\":%u,\"depth\":%u", unsigned(sauce->tinfo[0]),
                  unsigned(sauce->tinfo[1]), unsigned(sauce->tinfo[2]));
  }
  stream_puts(json, ",\"comments\":[");
  for (Int i = 0; i < sauce->comment_count; ++i) {
    if (i != 0) stream_puts(json, ",");
    write_json_text(json, sauce->comments[i]);
  }
  stream_puts(json, "]}");
}

}  // namespace

std::uint16_t cp437_code_point(std::uint8_t byte) {
  return byte < 0x80 ? std::uint16_t(byte) : UpperHalf[byte - 0x80];
}

void write_json_text(Stream* json, const char* text) {
  stream_putc(json, '"');
  for (const char* p = text; *p != 0; ++p) {
    const std::uint8_t c = std::uint8_t(*p);
    switch (c) {
      case '"':
        stream_puts(json, "\\\"");
        break;
      case '\\':
        stream_puts(json, "\\\\");
        break;
      case '\b':
        stream_puts(json, "\\b");
        break;
      case '\f':
        stream_puts(json, "\\f");
        break;
      case '\n':
        stream_puts(json, "\\n");
        break;
      case '\r':
        stream_puts(json, "\\r");
        break;
      case '\t':
        stream_puts(json, "\\t");
        break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          stream_printf(json, "\\u%04x", unsigned(cp437_code_point(c)));
        } else {
          stream_putc(json, Int(c));
        }
    }
  }
  stream_putc(json, '"');
}

void iso_8601_text(const JsonMoment& moment, char* buffer, Int size) {
  std::int32_t offset = moment.utc_offset_minutes;
  const char sign = offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  snprintf(buffer, size_t(size), "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld",
           int(moment.date.year), int(moment.date.month), int(moment.date.day),
           int(moment.time.hour), int(moment.time.minute), int(moment.time.second), sign,
           long(offset / 60 % 100), long(offset % 60));
}

void run_id_text(const JsonMoment& start, std::uint32_t process, char* buffer, Int size) {
  char moment[32];
  iso_8601_text(start, moment, sizeof moment);
  snprintf(buffer, size_t(size), "%s/%lu", moment, static_cast<unsigned long>(process));
}

void write_json_file(Stream* json, const FileRecord* record, const JsonFileFacts& facts) {
  stream_puts(json, "{\"type\":\"file\",\"run_id\":");
  write_json_text(json, facts.run_id);
  stream_puts(json, ",\"name\":");
  write_json_text(json, facts.name_on_disk);
  stream_puts(json, ",\"path\":");
  write_json_text(json, facts.full_path);
  stream_puts(json, ",\"format\":");
  write_json_text(json, format_text(record->format));
  char variant[VariantTextSize];
  variant_text(record, variant, sizeof variant);
  stream_puts(json, ",\"variant\":");
  write_json_text(json, variant);
  stream_printf(json, ",\"width\":%ld,\"height\":%ld,\"colors\":%ld,\"colors_text\":",
                long(record->width), long(record->height), long(record->colors));
  write_json_text(json, record->colors_text);
  stream_printf(json, ",\"info_only\":%s,\"result\":%d,\"result_text\":", truth(facts.info_only),
                -int(record->result));
  write_json_text(json, result_text(record->result));
  stream_puts(json, ",\"flags\":");
  write_flags(json, record->flags);
  stream_printf(json, ",\"images\":%d,\"junk_bytes\":%ld", int(record->image_count),
                long(record->junk_bytes));
  const std::uint8_t steps = record->comment_steps;
  stream_printf(json, ",\"comment_extracted\":%s,\"comment_stripped\":%s,\"comment_inserted\":%s",
                truth((steps & CommentStep::Extracted) != 0),
                truth((steps & CommentStep::Stripped) != 0),
                truth((steps & CommentStep::Inserted) != 0));
  stream_printf(json, ",\"metadata_removed\":%s",
                truth((record->flags & FileFlag::MetadataRemoved) != 0));
  stream_printf(json, ",\"original_size\":%ld,\"new_size\":%ld", long(record->original_size),
                long(record->new_size));
  if (record->disposed == RenameFailed) {
    stream_puts(json, ",\"disposition\":\"renamed\",\"renamed_to\":");
    write_json_text(json, record->bad_name);
  } else if (record->disposed == DeleteFailed) {
    stream_puts(json, ",\"disposition\":\"deleted\",\"renamed_to\":null");
  } else {
    stream_puts(json, ",\"disposition\":\"none\",\"renamed_to\":null");
  }
  stream_printf(json, ",\"description_updated\":%s", truth(record->description_updated));
  if (record->sauce.present) write_sauce(json, &record->sauce);
  stream_puts(json, "}\n");
  stream_flush(json);
}

void write_json_run(Stream* json, const JsonRunSummary& summary) {
  char start[32];
  char end[32];
  iso_8601_text(summary.start, start, sizeof start);
  iso_8601_text(summary.end, end, sizeof end);
  stream_puts(json, "{\"type\":\"run\",\"run_id\":");
  write_json_text(json, summary.run_id);
  stream_puts(json, ",\"program\":");
  write_json_text(json, ProgramTitle);
  stream_puts(json, ",\"version\":");
  char version[16];
  snprintf(version, sizeof version, "%s%s", VersionText, VersionSuffix);
  write_json_text(json, version);
  const UInt passed = UInt(summary.total - summary.failed - summary.not_checked);
  stream_printf(json,
                ",\"start\":\"%s\",\"end\":\"%s\",\"total\":%lu,\"passed\":%lu,\"failed\":%lu,"
                "\"unknown\":%lu,\"not_checked\":%lu,\"exit_code\":%d}\n",
                start, end, static_cast<unsigned long>(summary.total),
                static_cast<unsigned long>(passed), static_cast<unsigned long>(summary.failed),
                static_cast<unsigned long>(summary.unknown),
                static_cast<unsigned long>(summary.not_checked), int(summary.exit_code));
  stream_flush(json);
}
