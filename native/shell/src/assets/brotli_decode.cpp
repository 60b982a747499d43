/*
 * Decompresses a whole Brotli stream held in memory into one string. It calls the decoder
 * repeatedly, with all input available and a growing output buffer. The result is accepted only
 * when the decoder reports a finished stream that consumed every input byte.
 */
#include "brotli_decode.hpp"

#include <brotli/decode.h>

#include <cstdint>
#include <memory>

namespace shell::assets {

std::optional<std::string> brotli_decode(std::string_view stream) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;

  std::string out;
  auto next_in = reinterpret_cast<const std::uint8_t*>(stream.data());
  std::size_t available_in = stream.size();
  for (;;) {
    // Each round adds 4096 bytes or as many as are already decoded, whichever is larger, so the
    // buffer roughly doubles: 4096, 8192, 16384 and so on.
    const std::size_t chunk = out.size() < 4096 ? 4096 : out.size();
    const std::size_t used = out.size();
    out.resize(used + chunk);
    auto next_out = reinterpret_cast<std::uint8_t*>(out.data() + used);
    std::size_t available_out = chunk;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                                     &available_out, &next_out, nullptr);
    // Trims the unused tail of this round's chunk.
    out.resize(used + chunk - available_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes left after a finished stream are trailing data, which is refused.
        if (available_in != 0) return std::nullopt;
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        continue;
      // All input was supplied up front, so a request for more means the stream is truncated; an
      // empty input ends here too.
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

}  // namespace shell::assets
