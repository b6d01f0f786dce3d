// (formats/webp_decode.cpp)
// The WebP verifier of DECODE_CHECK: the image read into memory and
// decoded by libwebp, a still image at 1/8 scale, an animation frame by
// frame through its animation decoder. The pixels are dropped.
#include <cstdint>

#include "formats/webp.h"

// clang-format off
#include <webp/decode.h>
#include <webp/demux.h>
// clang-format on

namespace {

// What libwebp may take for one file besides the file's own bytes, and
// the most of those it is given. A lossless image is decoded whole into 4
// bytes a pixel (a lossy one needs only a few rows, and the output at 1/8
// scale is small); an animation keeps two canvases of 4 bytes a pixel and
// decodes each frame into them: some 32 megapixels of a still image, 16 of
// an animation. A larger one is not judged, as a JPEG beyond its decoder's
// memory is not: it keeps its walk's verdict with FileFlag::NotVerified,
// and a crafted canvas of 16384 x 16384 asks for no gigabyte.
const std::uint64_t DecodeMemoryCap = 128ull * 1024 * 1024;
const std::uint64_t StillBytesPerPixel = 4;
const std::uint64_t AnimationBytesPerPixel = 8;
// What a decode reports for such a file; no result code is positive.
const ResultCode NotVerifiable = ResultCode(1);

// A still image. At 1/8 scale, without the loop filter and the fancy
// upsampling, the output is cheap, but every macroblock or pixel of the
// bitstream is still decoded.
ResultCode decode_still(const std::uint8_t* bytes, std::int32_t size, WebPDecoderConfig* config) {
  const WebPBitstreamFeatures& features = config->input;
  config->options.use_scaling = 1;
  config->options.scaled_width = (features.width + 7) / 8;
  config->options.scaled_height = (features.height + 7) / 8;
  config->options.bypass_filtering = 1;
  config->options.no_fancy_upsampling = 1;
  config->output.colorspace = MODE_RGBA;
  VP8StatusCode status = WebPDecode(bytes, std::size_t(size), config);
  WebPFreeDecBuffer(&config->output);
  if (status == VP8_STATUS_OK) return Passed;
  if (status == VP8_STATUS_OUT_OF_MEMORY) return NotVerifiable;
  // NOT_ENOUGH_DATA too: the bitstream is short of what its header says,
  // though its chunk is whole.
  return ImageDataDamaged;
}

// An animation: every frame decoded onto the canvas in turn.
ResultCode decode_animation(const std::uint8_t* bytes, std::int32_t size) {
  WebPAnimDecoderOptions options;
  if (WebPAnimDecoderOptionsInit(&options) == 0) return NotVerifiable;
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  const WebPData data = {bytes, std::size_t(size)};
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (decoder == nullptr) return ImageDataDamaged;
  ResultCode result = Passed;
  while (result == Passed && WebPAnimDecoderHasMoreFrames(decoder) != 0) {
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (WebPAnimDecoderGetNext(decoder, &canvas, &timestamp) == 0) result = ImageDataDamaged;
  }
  WebPAnimDecoderDelete(decoder);
  return result;
}

ResultCode decode_bytes(const std::uint8_t* bytes, std::int32_t size) {
  WebPDecoderConfig config;
  if (WebPInitDecoderConfig(&config) == 0) return NotVerifiable;
  if (WebPGetFeatures(bytes, std::size_t(size), &config.input) != VP8_STATUS_OK) {
    return ImageDataDamaged;
  }
  // The record's width may have wrapped in pixvet; the header's has not.
  const std::uint64_t pixels =
      std::uint64_t(config.input.width) * std::uint64_t(config.input.height);
  if (config.input.has_animation != 0) {
    if (pixels * AnimationBytesPerPixel > DecodeMemoryCap) return NotVerifiable;
    return decode_animation(bytes, size);
  }
  if (pixels * StillBytesPerPixel > DecodeMemoryCap) return NotVerifiable;
  return decode_still(bytes, size, &config);
}

// The image read whole and decoded: Passed, ImageDataDamaged, PrematureEnd
// or NotVerifiable.
ResultCode decode_file(Stream* stream, std::int32_t size) {
  if (size <= 0) return PrematureEnd;
  if (std::uint64_t(size) > DecodeMemoryCap) return NotVerifiable;
  // libwebp decodes from memory only: a block of the library's own, as
  // libjpeg's pool is its own.
  std::uint8_t* bytes = static_cast<std::uint8_t*>(WebPMalloc(std::size_t(size)));
  if (bytes == nullptr) return NotVerifiable;
  ResultCode result = PrematureEnd;
  if (stream_seek(stream, 0, SeekStart) == 0 && stream_read(stream, bytes, size) == size) {
    result = decode_bytes(bytes, size);
  }
  WebPFree(bytes);
  return result;
}

}  // namespace

ResultCode decode_webp(Stream* stream, FileRecord* record, const CheckOptions&) {
  // The image ends where the RIFF size says (RFC 9649, section 2.4); what
  // follows is junk, cut or not, and is neither read nor judged.
  std::uint8_t riff[WebpRiffHeaderBytes];
  if (read_head(stream, riff, WebpRiffHeaderBytes) != WebpRiffHeaderBytes) return PrematureEnd;
  const std::uint64_t riff_end = std::uint64_t(le32_at(riff + 4)) + 8;
  const std::int32_t size = riff_end < std::uint64_t(record->original_size) ? std::int32_t(riff_end)
                                                                            : record->original_size;
  ResultCode result = decode_file(stream, size);
  if (result != NotVerifiable) return result;
  record->flags |= FileFlag::NotVerified;
  return Passed;
}

bool webp_data_decoded() { return true; }
