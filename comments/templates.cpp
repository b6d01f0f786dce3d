// (comments/templates.cpp)
// Loading the comment template files at start-up.
#include "comments/templates.h"

#include <cstring>

#include "vocabulary/codes.h"
#include "vocabulary/files.h"
#include "vocabulary/messages.h"

namespace {

// Reads the template file at path into template_text, line by line with
// the line ends, cut at TemplateSize - 1 characters. 0, 162 when the file
// cannot be opened, or 110 when it cannot be read to its end.
Int load_template(const char* path, char* template_text) {
  Stream* file = open_with_retry(path, "rt", DenyWrite);
  if (file == nullptr) {
    error_report(Severity::Error, "Can't open comment file '%s'", path);
    return ExitTemplateFile;
  }
  std::memset(template_text, 0, size_t(TemplateSize));
  std::int32_t length = 0;
  char line[ConfigLineRead + 1];
  while (stream_gets(line, sizeof line, file) != nullptr) {
    std::int32_t line_length = std::int32_t(std::strlen(line));
    if (length + line_length > TemplateSize - 1) line_length = TemplateSize - 1 - length;
    std::memcpy(template_text + length, line, size_t(line_length));
    length += line_length;
  }
  // A read error ends the lines like the end of the file; a comment cut
  // there would go into every file of the run.
  bool failed = stream_error(file) != 0;
  stream_close(file);
  if (failed) {
    error_report(Severity::Error, "Can't read comment file '%s'", path);
    return ExitNoMemory;  // the code of a template the run cannot have
  }
  return 0;
}

}  // namespace

Int load_comment_templates(const Settings& settings, CommentTemplates* out) {
  out->comment_buffer = nullptr;
  bool any = false;
  for (Int slot = 0; slot < TemplateSlots; ++slot) {
    out->templates[slot] = nullptr;
    if (template_path(settings, slot)[0] != 0) any = true;
  }
  if (!any) return 0;

  out->comment_buffer = static_cast<char*>(allocate_block(CommentBufferSize));
  if (out->comment_buffer == nullptr) {
    error_report(Severity::Error, "Insufficient memory (comment template buffers)");
    return ExitNoMemory;
  }
  for (Int slot = 0; slot < TemplateSlots; ++slot) {
    const char* path = template_path(settings, slot);
    if (path[0] == 0) continue;
    out->templates[slot] = static_cast<char*>(allocate_block(TemplateSize));
    if (out->templates[slot] == nullptr) {
      error_report(Severity::Error, "Insufficient memory (comment template buffers)");
      return ExitNoMemory;
    }
    Int code = load_template(path, out->templates[slot]);
    if (code != 0) return code;
  }
  return 0;
}
