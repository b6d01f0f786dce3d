// (report/report.cpp)
// The four writers through which the program speaks: error reports, console
// and log lines, the per-file report and the log header.
#include "report/report.h"

#include <cstdarg>
#include <cstdio>

#include "run/run_state.h"

namespace {

const char* const SeverityTexts[] = {"ERROR", "WARNING"};

const Int PauseTicks = 55;       // about three seconds
const std::uint16_t BeepTone = 1200;
const std::uint16_t BeepTicks = 6;

// A message longer than the buffer is cut, never overrun.
void format_message(char* buffer, Int size, const char* format, va_list arguments) {
  vsnprintf(buffer, size_t(size), format, arguments);
}

// A line in the log is flushed at once: a run that is killed must still
// leave every line it wrote.
void write_log(const char* text) {
  stream_puts(run_state.log_stream, text);
  stream_flush(run_state.log_stream);
}

bool log_wants(bool verbose_only) {
  return run_state.log_stream != nullptr &&
         (!verbose_only || run_state.settings.log_mode != 0);
}

}  // namespace

void error_report(Severity severity, const char* format, ...) {
  char formatted[MessageMax + 1];
  va_list arguments;
  va_start(arguments, format);
  format_message(formatted, sizeof formatted, format, arguments);
  va_end(arguments);
  // Every report names a file or a value the program was given; none of
  // them may end the line early.
  char message[MessageMax + 1];
  printable_text(formatted, message, sizeof message);

  const char* severity_text = SeverityTexts[severity == Warning ? 1 : 0];
  stream_printf(console(), "\n   %s: %s\n", severity_text, message);
  stream_printf(console(), "   (Pausing %d seconds)\n", 3);
  stream_flush(console());
  if (run_state.log_stream != nullptr) {
    stream_printf(run_state.log_stream, "   *** %s: %s ***\n", severity_text, message);
    stream_flush(run_state.log_stream);
  }
  if (!run_state.options.quiet) sound_beep(BeepTone, BeepTicks);
  pause_ticks(run_state.environment, PauseTicks);
}

void echo_message(bool verbose_only, const char* format, ...) {
  char message[MessageMax + 1];
  va_list arguments;
  va_start(arguments, format);
  format_message(message, sizeof message, format, arguments);
  va_end(arguments);

  stream_puts(console(), message);
  if (log_wants(verbose_only)) write_log(message);
}

void report_file(const FileRecord* record) {
  char name[2 * RecordNameMax + 1];
  echo_message(false, "      %s:  %s ", printable_text(record->name, name, sizeof name),
               format_text(record->format));
  if (record->format == JPEG) {
    echo_message(false, "%d.%d ", int(record->variant >> 8), int(record->variant & 0xFF));
  } else if (record->format == BMP) {
    echo_message(false, "(%s) ", bmp_variant_text(record->variant));
  }
  if (record->format != Unknown) {
    echo_message(false, " %dx%dx%s ", int(record->width), int(record->height),
                 record->colors_text);
  }

  if (run_state.options.info_only) {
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

  if (record->flags != 0 && !run_state.options.info_only) {
    static const struct {
      std::uint16_t flag;
      const char* line;
    } FlagLines[] = {
        {Comment, "         Comment detected...\n"},
        {GifLite, "         GIFLITE compression detected...\n"},
        {Interlaced, "         Interlaced image...\n"},
        {NoGlobalColorMap, "         No global color map...\n"},
        {LocalColorMap, "         Local color map...\n"},
        {JfifExtensions, "         JFIF extensions detected...\n"},
        {Junk, "         Junk detected in file...\n"},
        {NoDescription, "         No description available...\n"},
    };
    for (const auto& entry : FlagLines) {
      if ((record->flags & entry.flag) != 0) echo_message(true, "%s", entry.line);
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

void write_log_header(Stream* stream) {
  stream_printf(stream, LogHeaderFormat, VersionText, VersionSuffix, run_state.run_date,
                run_state.run_time, environment_text(run_state.environment));
  stream_flush(stream);
}

char* printable_text(const char* text, char* buffer, std::int32_t size) {
  if (size <= 0) return buffer;
  std::int32_t used = 0;
  for (; *text != 0; ++text) {
    std::uint8_t c = std::uint8_t(*text);
    bool control = c < 0x20 || c == 0x7F;
    if (used + (control ? 2 : 1) >= size) break;
    if (control) {
      buffer[used++] = '^';
      buffer[used++] = char(c ^ 0x40);  // 0Ah gives "J", 7Fh gives "?"
    } else {
      buffer[used++] = char(c);
    }
  }
  buffer[used] = 0;
  return buffer;
}
