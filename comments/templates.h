// (comments/templates.h)
// The GIF, JPEG and PNG comment templates, loaded once at start-up, and the
// buffer a template is expanded in for each file.
#ifndef PIXVET_COMMENTS_TEMPLATES_H_
#define PIXVET_COMMENTS_TEMPLATES_H_

#include "config/settings.h"
#include "platform/platform.h"

struct CommentTemplates {
  char* comment_buffer;  // CommentBufferSize, or none
  char* gif_template;    // TemplateSize, or none
  char* jpeg_template;   // TemplateSize, or none
  char* png_template;    // TemplateSize, or none
};

// Loads the GIF and JPEG comment templates that settings name, and the PNG
// one under PNG_CHECK, into blocks of its own, set in *out even on failure,
// so that the caller can release them. 0, or the exit code 110 (no memory,
// or a template file unreadable) or 162.
Int load_comment_templates(const Settings& settings, CommentTemplates* out);

#endif  // PIXVET_COMMENTS_TEMPLATES_H_
