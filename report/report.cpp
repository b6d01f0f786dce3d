// (report/report.cpp)
// Placeholder until the reports land.
#include "report/report.h"
void error_report(Severity, const char*, ...) {}
void echo_message(bool, const char*, ...) {}
void report_file(const FileRecord*) {}
void write_log_header(Stream*) {}
