// (run/contexts.cpp)
// The contexts of the logic rooms, built from the run state in one place.
#include "run/contexts.h"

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
  context.png_template = run_state.png_template;
  context.gif_strip = run_state.settings.gif_strip_cmt != 0;
  context.jpeg_strip = run_state.settings.jpeg_strip_cmt != 0;
  context.png_strip = run_state.settings.png_strip_cmt != 0;
  context.metadata_strip = run_state.settings.jpeg_strip_meta != 0;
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
  describe.png_info_fmt = settings.png_info_fmt;
  describe.info_pos = settings.info_pos;
  return describe;
}

DescribeContext describe_context() {
  DescribeContext context;
  context.settings = describe_settings();
  context.start_directory = run_state.start_directory;
  context.variables = variable_values();
  context.graphic_path = nullptr;
  context.graphic_id = FileId{};
  return context;
}

CheckOptions checker_options(ImageFormat format, bool insertion_mode) {
  const Settings& settings = run_state.settings;
  CheckOptions options = {};
  options.info_only = run_state.options.info_only;
  options.insertion_mode = insertion_mode;
  options.trim = settings.trim_eof != 0;
  if (format == ImageFormat::GIF87a || format == ImageFormat::GIF89a)
    options.minimum = settings.gif_min_res;
  if (format == ImageFormat::JPEG) options.minimum = settings.jpeg_min_res;
  if (format == ImageFormat::BMP) options.minimum = settings.bmp_min_res;
  if (format == ImageFormat::PNG) options.minimum = settings.png_min_res;
  options.allow_giflite = settings.allow_giflite != 0;
  options.work_buffer = run_state.disk_buffer;
  options.jpeg_header = settings.jpeg_header;
  options.bmp_modern = settings.bmp_modern != 0;
  return options;
}
