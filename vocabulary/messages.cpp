// (vocabulary/messages.cpp)
// The two writers through which every room speaks, over the channel the run
// has set.
#include "vocabulary/messages.h"

#include <cstdarg>
#include <cstdio>

namespace {

const char* const SeverityTexts[] = {"ERROR", "WARNING"};

const std::uint16_t BeepTone = 1200;
const std::uint16_t BeepTicks = 6;

MessageChannel channel = {nullptr, "", false, false, EnvironmentKind::Dos3to4};

// The logs whose failed writes the operator was told of, so that a full
// disk gives one warning, not one per line.
const Int ToldMax = 4;
Stream* told_logs[ToldMax] = {};

// Messages kept while reports are held back. One more than fits goes out
// at once: out of its place, but never lost.
const Int KeptMessagesMax = 64;
struct KeptMessage {
  bool is_report;        // a report, else an echoed line
  const char* severity;  // of a report
  bool to_log;           // a report to the log, or an echo that reaches it
  char text[MessageMax + 1];
};
KeptMessage kept_messages[KeptMessagesMax];
Int kept_count = 0;
bool holding = false;
bool last_report_kept = false;  // its pause is still to come

// Keeps a message while holding; false when it must go out now.
bool keep_message(bool is_report, const char* severity, bool to_log, const char* text) {
  if (!holding || kept_count == KeptMessagesMax) return false;
  KeptMessage* kept = &kept_messages[kept_count++];
  kept->is_report = is_report;
  kept->severity = severity;
  kept->to_log = to_log;
  snprintf(kept->text, sizeof kept->text, "%s", text);
  return true;
}

// A message longer than the buffer is cut, never overrun.
void format_message(char* buffer, Int size, const char* format, va_list arguments) {
  vsnprintf(buffer, size_t(size), format, arguments);
}

// A report on the console; then the log, when given, gets its line, and
// the beep and the pause follow.
void report(const char* severity_text, const char* message, Stream* log) {
  last_report_kept = keep_message(true, severity_text, log != nullptr, message);
  if (last_report_kept) return;
  stream_printf(console(), "\n   %s: %s\n", severity_text, message);
  // A report that does not wait says nothing of a pause.
  if (channel.pause_seconds > 0) {
    stream_printf(console(), "   (Pausing %d seconds)\n", int(channel.pause_seconds));
  }
  stream_flush(console());
  if (log != nullptr) {
    stream_printf(log, "   *** %s: %s ***\n", severity_text, message);
    stream_flush(log);
  }
  if (!channel.quiet) sound_beep(BeepTone, BeepTicks);
  if (channel.pause_seconds > 0) {
    pause_ticks(channel.environment, std::int16_t(pause_ticks_of(channel.pause_seconds)));
  }
}

// A line in the log is flushed at once: a run that is killed must still
// leave every line it wrote.
void write_log(const char* text) {
  stream_puts(channel.log, text);
  stream_flush(channel.log);
  check_log_written(channel.log, channel.log_name);
}

}  // namespace

Int pause_ticks_of(Int seconds) {
  // 60 s are 1100 ticks, well inside a 16-bit count.
  return Int((std::int32_t(seconds) * 55 + 1) / 3);
}

void set_message_channel(const MessageChannel& to) {
  if (to.log != channel.log) {
    for (Stream*& told : told_logs) told = nullptr;
  }
  channel = to;
  if (channel.log_name == nullptr) channel.log_name = "";
}

void hold_messages(bool on) { holding = on; }

bool messages_held() { return kept_count > 0; }

void release_messages() {
  holding = false;
  for (Int i = 0; i < kept_count; ++i) {
    const KeptMessage& kept = kept_messages[i];
    if (kept.is_report) {
      report(kept.severity, kept.text, kept.to_log ? channel.log : nullptr);
      if (kept.to_log) check_log_written(channel.log, channel.log_name);
    } else {
      stream_puts(console(), kept.text);
      if (kept.to_log && channel.log != nullptr) write_log(kept.text);
    }
  }
  kept_count = 0;
}

void set_report_pause(Int seconds) { channel.pause_seconds = seconds; }

void wait_after_report(Int ticks) {
  // A kept report has not paused yet.
  Int rest = last_report_kept ? ticks : Int(ticks - pause_ticks_of(channel.pause_seconds));
  if (rest > 0) pause_ticks(channel.environment, std::int16_t(rest));
}

void wait_ticks(Int ticks) {
  if (ticks > 0) pause_ticks(channel.environment, std::int16_t(ticks));
}

void check_log_written(Stream* log, const char* name) {
  if (log == nullptr || stream_error(log) == 0) return;
  Int free_slot = -1;
  for (Int i = 0; i < ToldMax; ++i) {
    if (told_logs[i] == log) return;
    if (told_logs[i] == nullptr && free_slot < 0) free_slot = i;
  }
  if (free_slot >= 0) told_logs[free_slot] = log;
  char formatted[MessageMax + 1];
  snprintf(formatted, sizeof formatted, "Can't write log file '%s', its lines may be missing",
           name != nullptr ? name : "");
  char message[MessageMax + 1];
  printable_text(formatted, message, sizeof message);
  report(SeverityTexts[1], message, nullptr);  // the log is what failed
}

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

  report(SeverityTexts[severity == Severity::Warning ? 1 : 0], message, channel.log);
  check_log_written(channel.log, channel.log_name);
}

void echo_message(bool verbose_only, const char* format, ...) {
  char message[MessageMax + 1];
  va_list arguments;
  va_start(arguments, format);
  format_message(message, sizeof message, format, arguments);
  va_end(arguments);

  const bool to_log = channel.log != nullptr && (!verbose_only || channel.verbose_log);
  if (keep_message(false, nullptr, to_log, message)) return;
  stream_puts(console(), message);
  if (to_log) write_log(message);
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
