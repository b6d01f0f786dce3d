// (vocabulary/messages.h)
// How every room speaks to the operator: error and warning reports, console
// lines echoed to the log, and names shown so that they cannot forge a line.
#ifndef PIXVET_VOCABULARY_MESSAGES_H_
#define PIXVET_VOCABULARY_MESSAGES_H_

#include <cstdint>

#include "platform/platform.h"

enum class Severity : Int {
  Error = 0,    // "ERROR"
  Warning = 1,  // "WARNING"
};

const Int MessageMax = 255;  // a formatted message is cut here

const Int DefaultPauseSeconds = 3;  // ERROR_PAUSE: the wait after a report
const Int MaxPauseSeconds = 60;

// Where messages go. The run sets it as it learns each part: the switches,
// the environment, the configuration, the log.
struct MessageChannel {
  Stream* log;                  // none: the console only
  const char* log_name;         // the log's file, as configured
  bool verbose_log;             // LOG_MODE verbose: echo_message(true, ...) reaches the log
  bool quiet;                   // -Q: no beep
  EnvironmentKind environment;  // how the pause gives up its time
  Int pause_seconds = DefaultPauseSeconds;  // ERROR_PAUSE; 0: no pause
};

// Puts channel in place for every later message.
void set_message_channel(const MessageChannel& channel);

// While the run holds back the reports of files whose description entries
// are still to be written, what is said meanwhile is held too, so that every
// line comes out where it always stood: on, each later report and echoed
// message is kept (its beep and pause with it); off, they go out at once.
void hold_messages(bool on);

// Whether messages are kept and not yet let out.
bool messages_held();

// Lets out every kept message in order, with its beep and pause.
void release_messages();

// The clock ticks (18.2 a second) of a pause of seconds, rounded: 3 seconds
// are 55 ticks, the pause the programs always made.
Int pause_ticks_of(Int seconds);

// The pause of every later report: ERROR_PAUSE as soon as the configuration
// gives it, so that a report made while it is read waits as configured.
void set_report_pause(Int seconds);

// Waits what the pause of the report just made fell short of ticks: a retry
// keeps the wait between tries that the reports always gave it, whatever
// ERROR_PAUSE says.
void wait_after_report(Int ticks);

// Waits ticks clock ticks (none for 0 or less), giving up the time as the
// environment allows.
void wait_ticks(Int ticks);

// Console, log echo, beep unless quiet, and the pause (ERROR_PAUSE seconds,
// about three unless configured).
void error_report(Severity severity, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Console always; the log when the flag is clear or the log is verbose.
void echo_message(bool verbose_only, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Tells the operator once per log, on the console, that a stream of the
// logs (log, or a comment log named name) has failed a write: its lines
// from then on may be missing. Nothing when the stream is sound.
void check_log_written(Stream* log, const char* name);

// Copies text into buffer with every control character (below 20h, and 7Fh)
// shown in caret form ("^J" for a line feed, "^?" for 7Fh), so that a name
// can never break or forge a line of the console or the log. Cut to fit,
// never inside a pair; returns buffer.
char* printable_text(const char* text, char* buffer, std::int32_t size);

#endif  // PIXVET_VOCABULARY_MESSAGES_H_
