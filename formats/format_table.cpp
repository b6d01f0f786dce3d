// (formats/format_table.cpp)
// The one format table, and the settings of each format's files: a new
// format adds its row here and its home beside the others.
#include "formats/format_table.h"

#include "formats/bmp.h"
#include "formats/gif.h"
#include "formats/jpeg.h"
#include "formats/png.h"
#include "formats/webp.h"

namespace {

FormatSettings gif_settings(const Settings& s) {
  return FormatSettings{s.gif_min_res, s.gif_info_fmt, s.gif_strip_cmt != 0, GifTemplate,
                        MetadataScope(s.gif_strip_meta)};
}

FormatSettings jpeg_settings(const Settings& s) {
  return FormatSettings{s.jpeg_min_res, s.jpeg_info_fmt, s.jpeg_strip_cmt != 0, JpegTemplate,
                        MetadataScope(s.jpeg_strip_meta)};
}

FormatSettings bmp_settings(const Settings& s) {
  return FormatSettings{s.bmp_min_res, s.bmp_info_fmt, false, GifTemplate, NoMetadata};
}

FormatSettings png_settings(const Settings& s) {
  return FormatSettings{s.png_min_res, s.png_info_fmt, s.png_strip_cmt != 0, PngTemplate,
                        MetadataScope(s.png_strip_meta)};
}

// WebP has no comment chunk: no strip, no template.
FormatSettings webp_settings(const Settings& s) {
  return FormatSettings{s.webp_min_res, s.webp_info_fmt, false, -1,
                        s.webp_strip_meta != 0 ? PrivateMetadata : NoMetadata};
}

const FormatParts Table[] = {
    {ImageFormat::GIF87a, detect_gif87a, check_gif, decode_gif, gif_settings, VariantShown::None,
     extract_gif_comment, write_gif_comment, rewrite_gif, copy_gif_without_metadata},
    {ImageFormat::GIF89a, detect_gif89a, check_gif, decode_gif, gif_settings, VariantShown::None,
     extract_gif_comment, write_gif_comment, rewrite_gif, copy_gif_without_metadata},
    {ImageFormat::JPEG, detect_jpeg, check_jpeg, decode_jpeg, jpeg_settings, VariantShown::Bare,
     extract_jpeg_comment, write_jpeg_comment, rewrite_jpeg, copy_jpeg_without_metadata},
    {ImageFormat::BMP, detect_bmp, check_bmp, decode_bmp, bmp_settings, VariantShown::Parenthesised,
     nullptr, nullptr, rewrite_bmp, nullptr},
    {ImageFormat::PNG, detect_png, check_png, decode_png, png_settings, VariantShown::None,
     extract_png_comments, write_png_comment, rewrite_png, copy_png_without_metadata},
    {ImageFormat::WebP, detect_webp, check_webp, decode_webp, webp_settings,
     VariantShown::Parenthesised, nullptr, nullptr, nullptr, copy_webp_without_metadata},
};

}  // namespace

const FormatParts* format_parts(ImageFormat format) {
  for (const FormatParts& row : Table) {
    if (row.format == format) return &row;
  }
  return nullptr;
}

const char* template_path(const Settings& settings, Int slot) {
  switch (slot) {
    case GifTemplate:
      return settings.gif_cmt_tpl;
    case JpegTemplate:
      return settings.jpeg_cmt_tpl;
    case PngTemplate:
      // Without PNG_CHECK no file is a PNG, so its template is not even opened.
      return settings.png_check != 0 ? settings.png_cmt_tpl : "";
    default:
      return "";
  }
}

FormatSettings format_settings(const Settings& settings, ImageFormat format) {
  const FormatParts* parts = format_parts(format);
  if (parts == nullptr) return FormatSettings{MinResolution{}, "", false, -1, NoMetadata};
  return parts->settings(settings);
}

CheckOptions check_options(const Settings& settings, ImageFormat format, bool info_only,
                           char* work_buffer) {
  CheckOptions options = {};
  options.info_only = info_only;
  options.trim = settings.trim_eof != 0;
  options.minimum = format_settings(settings, format).minimum;
  options.allow_giflite = settings.allow_giflite != 0;
  options.work_buffer = work_buffer;
  options.jpeg_header = settings.jpeg_header;
  options.bmp_modern = settings.bmp_modern != 0;
  options.decode = settings.decode_check != 0;
  options.sauce = settings.sauce != 0;
  return options;
}

DetectSwitches detect_switches(const Settings& settings) {
  return DetectSwitches{settings.png_check != 0, settings.bmp_modern != 0,
                        settings.webp_check != 0};
}

const char* formats_not_decoded(const Settings& settings) {
  // WebP is named only where WEBP_CHECK lets WebP files in at all.
  const bool jpeg = !jpeg_data_decoded();
  const bool webp = settings.webp_check != 0 && !webp_data_decoded();
  if (jpeg && webp) return "JPEG or WebP";
  if (jpeg) return "JPEG";
  if (webp) return "WebP";
  return nullptr;
}
