// (run/contexts.cpp)
// The contexts of the logic rooms, built from the run state in one place.
#include "run/contexts.h"

#include "run/pipeline.h"
#include "run/run_state.h"

VariableValues variable_values() {
  VariableValues values;
  values.board_name = run_state.settings.board_name;
  values.sysop_name = run_state.settings.sysop_name;
  values.run_date = run_state.run_date;
  values.run_time = run_state.run_time;
  values.work_buffer = run_state.disk_buffer;
  return values;
}

CommentContext comment_context(ImageFormat format) {
  CommentContext context;
  context.comment_log = run_state.comment_log_stream;
  context.disk_buffer = run_state.disk_buffer;
  context.comment_buffer = run_state.comment_buffer;
  context.gif_template = run_state.gif_template;
  context.jpeg_template = run_state.jpeg_template;
  context.gif_strip = run_state.settings.gif_strip_cmt != 0;
  context.jpeg_strip = run_state.settings.jpeg_strip_cmt != 0;
  context.retain_dates = run_state.options.retain_dates;
  context.start_directory = run_state.start_directory;
  context.variables = variable_values();
  context.insertion_check = checker_options(format, true);
  return context;
}

DescribeSettings describe_settings() {
  const Settings& settings = run_state.settings;
  DescribeSettings describe;
  describe.sec_desc_col = settings.sec_desc_col;
  describe.sec_desc_char = settings.sec_desc_char;
  describe.gif_info_fmt = settings.gif_info_fmt;
  describe.jpeg_info_fmt = settings.jpeg_info_fmt;
  describe.bmp_info_fmt = settings.bmp_info_fmt;
  describe.info_pos = settings.info_pos;
  return describe;
}

DescribeContext describe_context() {
  DescribeContext context;
  context.settings = describe_settings();
  context.start_directory = run_state.start_directory;
  context.variables = variable_values();
  return context;
}
