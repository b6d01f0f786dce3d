// (vocabulary/record.cpp)
// Texts of the file record's vocabularies and the short colour text.
#include "vocabulary/record.h"

#include <cstdio>

const char* format_text(ImageFormat format) {
  static const char* const texts[] = {"Unknown", "GIF87a", "GIF89a", "JPEG", "BMP"};
  Int index = Int(format);
  if (index < 0 || index > 4) return texts[0];
  return texts[index];
}

const char* bmp_variant_text(Int variant) {
  static const char* const texts[] = {"OS/2 1.x", "Windows", "OS/2 2.x"};
  if (variant < 0 || variant > 2) return "";
  return texts[variant];
}

void make_colors_text(std::int32_t colors, char* buffer, Int size) {
  if (colors / 1048576 != 0) {
    snprintf(buffer, size_t(size), "%ldM", long(colors / 1048576));
  } else if (colors / 1024 != 0) {
    snprintf(buffer, size_t(size), "%ldK", long(colors / 1024));
  } else {
    snprintf(buffer, size_t(size), "%ld", long(colors));
  }
}
