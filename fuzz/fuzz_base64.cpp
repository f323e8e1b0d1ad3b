// Base64 from outside (mail bodies, authentication challenges): the text
// and line decoders on any bytes, and the encoders' output must decode back
// to the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/Mime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);

  std::string bytes;
  if (Base64DecodeText(input, bytes) && bytes.size() > input.size()) std::abort();

  TMailLines lines;
  size_t start = 0;
  while (start <= input.size()) {
    const size_t end = input.find('\n', start);
    lines.push_back(input.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  TMemoryStream decoded;
  TBase64 decoder(decoded, lines);
  decoder.Decode();

  std::string back;
  if (!Base64DecodeText(Base64EncodeText(input), back) || back != input) std::abort();
  TMemoryStream source(input);
  TMailLines encoded;
  TBase64 encoder(source, encoded);
  encoder.Encode();
  TMemoryStream again;
  TBase64 lineDecoder(again, encoded);
  if (!lineDecoder.Decode() || again.Data() != input) std::abort();
  return 0;
}
