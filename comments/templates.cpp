// (comments/templates.cpp)
// Loading the two comment template files at start-up.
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
  out->gif_template = nullptr;
  out->jpeg_template = nullptr;
  out->png_template = nullptr;
  // Without PNG_CHECK no file is a PNG, so its template is not even opened.
  const bool png_wanted = settings.png_check != 0 && settings.png_cmt_tpl[0] != 0;
  if (settings.gif_cmt_tpl[0] == 0 && settings.jpeg_cmt_tpl[0] == 0 && !png_wanted) return 0;

  out->comment_buffer = static_cast<char*>(allocate_block(CommentBufferSize));
  out->gif_template = static_cast<char*>(allocate_block(TemplateSize));
  out->jpeg_template = static_cast<char*>(allocate_block(TemplateSize));
  if (out->comment_buffer == nullptr || out->gif_template == nullptr ||
      out->jpeg_template == nullptr) {
    error_report(Severity::Error, "Insufficient memory (comment template buffers)");
    return ExitNoMemory;
  }

  if (settings.gif_cmt_tpl[0] != 0) {
    Int code = load_template(settings.gif_cmt_tpl, out->gif_template);
    if (code != 0) return code;
  } else {
    release_block(out->gif_template);
    out->gif_template = nullptr;
  }
  if (settings.jpeg_cmt_tpl[0] != 0) {
    Int code = load_template(settings.jpeg_cmt_tpl, out->jpeg_template);
    if (code != 0) return code;
  } else {
    release_block(out->jpeg_template);
    out->jpeg_template = nullptr;
  }
  if (png_wanted) {
    out->png_template = static_cast<char*>(allocate_block(TemplateSize));
    if (out->png_template == nullptr) {
      error_report(Severity::Error, "Insufficient memory (comment template buffers)");
      return ExitNoMemory;
    }
    return load_template(settings.png_cmt_tpl, out->png_template);
  }
  return 0;
}
