// (tests/support/result_codes.h)
// Every per-file result code and which walk may return it: the one list for
// the tests that must meet each code and for the fuzz targets' promises.
#ifndef PIXVET_TESTS_SUPPORT_RESULT_CODES_H_
#define PIXVET_TESTS_SUPPORT_RESULT_CODES_H_

#include <array>
#include <cstddef>

#include "vocabulary/record.h"

// Who returns a code: any checker, one format's checker, or the run itself
// (never a checker).
enum class CodeSource { AnyChecker, Gif, Jpeg, Bmp, Png, Webp, Run };

struct ResultCodeRow {
  ResultCode code;
  CodeSource source;
};

inline constexpr ResultCodeRow ResultCodes[] = {
    {Passed, CodeSource::AnyChecker},
    {UnknownFormat, CodeSource::Run},
    {BelowMinimum, CodeSource::AnyChecker},
    {PrematureEnd, CodeSource::AnyChecker},
    {Gif87aUsesGif89aFields, CodeSource::Gif},
    {GifBadImageDescriptor, CodeSource::Gif},
    {GifNoImage, CodeSource::Gif},
    {GifExtensionIn87a, CodeSource::Gif},
    {GifLiteNotAllowed, CodeSource::Gif},
    {JpegSecondSoi, CodeSource::Jpeg},
    {JpegSecondJfif, CodeSource::Jpeg},
    {JpegJfxxBeforeJfif, CodeSource::Jpeg},
    {JpegSecondFrame, CodeSource::Jpeg},
    {JpegBadFrameLength, CodeSource::Jpeg},
    {JpegBadHuffmanTable, CodeSource::Jpeg},
    {JpegBadLength, CodeSource::Jpeg},
    {JpegScanTooEarly, CodeSource::Jpeg},
    {JpegEoiBeforeScan, CodeSource::Jpeg},
    {JpegBadQuantTable, CodeSource::Jpeg},
    {JpegBadRestartInterval, CodeSource::Jpeg},
    {JpegUnknownMarker, CodeSource::Jpeg},
    {BmpBadHeaderSize, CodeSource::Bmp},
    {BmpBadPlanes, CodeSource::Bmp},
    {BmpBadCompression, CodeSource::Bmp},
    {BmpTooManyColors, CodeSource::Bmp},
    {PngBadHeader, CodeSource::Png},
    {PngBadCrc, CodeSource::Png},
    {PngChunkOrder, CodeSource::Png},
    {PngUnknownCritical, CodeSource::Png},
    {PngNoImageData, CodeSource::Png},
    {PngBadChunk, CodeSource::Png},
    {ImageDataDamaged, CodeSource::AnyChecker},  // under DECODE_CHECK
    {ImpossibleHeader, CodeSource::AnyChecker},
    {WebpBadChunk, CodeSource::Webp},
    {WebpChunkOrder, CodeSource::Webp},
    {WebpBadExtendedHeader, CodeSource::Webp},
    {WebpBadImageHeader, CodeSource::Webp},
    {WebpOutsideCanvas, CodeSource::Webp},
};

// The codes alone, in the list's order.
inline constexpr std::array<ResultCode, std::size(ResultCodes)> EveryResultCode = [] {
  std::array<ResultCode, std::size(ResultCodes)> codes = {};
  for (std::size_t i = 0; i < codes.size(); ++i) codes[i] = ResultCodes[i].code;
  return codes;
}();

// Whether the checker of a format (CodeSource::Gif ... Webp) may return code:
// its own codes and those of every checker.
constexpr bool checker_may_return(CodeSource checker, ResultCode code) {
  for (const ResultCodeRow& row : ResultCodes) {
    if (row.code == code) return row.source == CodeSource::AnyChecker || row.source == checker;
  }
  return false;
}

#endif  // PIXVET_TESTS_SUPPORT_RESULT_CODES_H_
