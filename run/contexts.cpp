// (run/contexts.cpp)
// The contexts of the logic rooms, built from the run state in one place.
#include "run/contexts.h"

#include "formats/format_table.h"
#include "run/run_state.h"

VariableValues variable_values() {
  VariableValues values;
  values.board_name = run_state.settings.board_name;
  values.sysop_name = run_state.settings.sysop_name;
  values.run_date = run_state.run_date;
  values.run_time = run_state.run_time;
  values.work_buffer = run_state.disk_buffer;
  values.sauce = run_state.settings.sauce != 0;
  return values;
}

CommentContext comment_context(ImageFormat format) {
  const FormatSettings these = format_settings(run_state.settings, format);
  CommentContext context;
  context.comment_log = run_state.comment_log_stream;
  context.disk_buffer = run_state.disk_buffer;
  context.comment_buffer = run_state.comment_buffer;
  context.template_text =
      (these.template_slot >= 0) ? run_state.templates[these.template_slot] : nullptr;
  context.strip = these.strip_comment;
  context.metadata_strip = these.strip_metadata;
  context.retain_dates = run_state.options.retain_dates;
  context.start_directory = run_state.start_directory;
  context.variables = variable_values();
  return context;
}

DescribeSettings describe_settings(const FileRecord* record) {
  const Settings& settings = run_state.settings;
  DescribeSettings describe;
  describe.sec_desc_col = settings.sec_desc_col;
  describe.sec_desc_char = settings.sec_desc_char;
  describe.info_fmt = format_settings(settings, record->format).info_format;
  if (record->format == ImageFormat::Unknown) {
    describe.info_fmt =
        (settings.sauce != 0 && record->sauce.present) ? settings.sauce_info_fmt : "";
  }
  describe.info_pos = settings.info_pos;
  describe.long_names = settings.long_names != 0;
  return describe;
}

DescribeContext describe_context(const FileRecord* record) {
  DescribeContext context;
  context.settings = describe_settings(record);
  context.start_directory = run_state.start_directory;
  context.variables = variable_values();
  context.graphic_path = nullptr;
  context.graphic_id = FileId{};
  context.name_on_disk = nullptr;
  return context;
}

CheckOptions checker_options(ImageFormat format) {
  return check_options(run_state.settings, format, run_state.options.info_only,
                       run_state.disk_buffer);
}
