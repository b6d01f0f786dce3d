// (comments/templates.h)
// The comment templates, one a slot of the format table, loaded once at
// start-up, and the buffer a template is expanded in for each file.
#ifndef PIXVET_COMMENTS_TEMPLATES_H_
#define PIXVET_COMMENTS_TEMPLATES_H_

#include "config/settings.h"
#include "formats/format_table.h"
#include "platform/platform.h"

struct CommentTemplates {
  char* comment_buffer;            // CommentBufferSize, or none
  char* templates[TemplateSlots];  // TemplateSize each, or none
};

// Loads the comment templates that settings name (template_path) into
// blocks of its own, in slot order, set in *out even on failure, so that
// the caller can release them. 0, or the exit code 110 (no memory, or a
// template file unreadable) or 162.
Int load_comment_templates(const Settings& settings, CommentTemplates* out);

#endif  // PIXVET_COMMENTS_TEMPLATES_H_
