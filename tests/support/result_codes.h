// (tests/support/result_codes.h)
// Every per-file result code, for the tests that must meet each one.
#ifndef PIXVET_TESTS_SUPPORT_RESULT_CODES_H_
#define PIXVET_TESTS_SUPPORT_RESULT_CODES_H_

#include "vocabulary/record.h"

inline constexpr ResultCode EveryResultCode[] = {
    Passed,
    UnknownFormat,
    BelowMinimum,
    PrematureEnd,
    Gif87aUsesGif89aFields,
    GifBadImageDescriptor,
    GifNoImage,
    GifExtensionIn87a,
    GifLiteNotAllowed,
    JpegSecondSoi,
    JpegSecondJfif,
    JpegJfxxBeforeJfif,
    JpegSecondFrame,
    JpegBadFrameLength,
    JpegBadHuffmanTable,
    JpegBadLength,
    JpegScanTooEarly,
    JpegEoiBeforeScan,
    JpegBadQuantTable,
    JpegBadRestartInterval,
    JpegUnknownMarker,
    BmpBadHeaderSize,
    BmpBadPlanes,
    BmpBadCompression,
    BmpTooManyColors,
    PngBadHeader,
    PngBadCrc,
    PngChunkOrder,
    PngUnknownCritical,
    PngNoImageData,
    PngBadChunk,
};

#endif  // PIXVET_TESTS_SUPPORT_RESULT_CODES_H_
