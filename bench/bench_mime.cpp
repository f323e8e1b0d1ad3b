// Mail codec speed against OpenSSL in the same process, on the same 1 MiB
// buffer: base64 of a whole text (EVP_EncodeBlock) and MD5 (EVP's MD5).
// Prints "BENCH base64 ..." and "BENCH md5 ..." with MB/s and ours/peer.
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSmoke.h"
#include "core/Mime.h"

namespace {

// Checks that both codecs give the same bytes as OpenSSL before timing anything, so a wrong result
// ends the run with exit code 1 and no figures. Each codec is then timed in turns with its peer,
// and the best rate of each side is printed.
constexpr size_t kBuffer = 1 << 20;

// MB/s of the best of `rounds` timed runs of `reps` calls.
template <typename F>
double Rate(F&& run, int rounds, int reps) {
  double best = 0;
  for (int r = 0; r < benchsmoke::Rounds(rounds); ++r) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i) run();
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // Megabytes here are decimal: 40 calls in 0.02 s give 40 * 1.048576 / 0.02, about 2097 MB/s.
    best = std::max(best, reps * (kBuffer / 1e6) / took.count());
  }
  return best;
}

void Print(const char* name, double ours, double peer) {
  std::printf("BENCH %s ours=%.1f peer=%.1f ratio=%.3f\n", name, ours, peer, ours / peer);
}

}  // namespace

int main() {
  std::string data(kBuffer, '\0');
  // The product repeats every 256 bytes; the shifted term adds one every 512, so neighbouring
  // blocks differ.
  for (size_t i = 0; i < kBuffer; ++i) data[i] = static_cast<char>(i * 31 + (i >> 9));
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());

  // The division drops a remainder of 1, giving 1398100; the extra 8 cover the padded last group
  // and OpenSSL's closing NUL, 1398105 bytes in all.
  std::vector<unsigned char> encoded(kBuffer / 3 * 4 + 8);
  // EVP_EncodeBlock fills the buffer while the string's arguments are evaluated, before the
  // constructor copies from it.
  if (Base64EncodeText(data) != std::string(reinterpret_cast<const char*>(encoded.data()),
                                            EVP_EncodeBlock(encoded.data(), bytes, static_cast<int>(kBuffer)))) {
    std::fprintf(stderr, "base64 differs from OpenSSL's\n");
    return 1;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestSize = 0;
  EVP_Digest(bytes, kBuffer, digest, &digestSize, EVP_md5(), nullptr);
  // Compares raw digest bytes, not hex text.
  if (MD5Text(data) != std::string(reinterpret_cast<const char*>(digest), digestSize)) {
    std::fprintf(stderr, "MD5 differs from OpenSSL's\n");
    return 1;
  }

  // Volatile, so the calls' results count as used and the timed work is not optimised away.
  volatile size_t sink = 0;
  double ours = 0, peer = 0;
  const int reps = benchsmoke::Pick(40, 2);
  for (int round = 0; round < benchsmoke::Rounds(3); ++round) {
    ours = std::max(ours, Rate([&] { sink = sink + Base64EncodeText(data).size(); }, 3, reps));
    peer = std::max(peer, Rate([&] {
      sink = sink + static_cast<size_t>(EVP_EncodeBlock(encoded.data(), bytes, static_cast<int>(kBuffer)));
    }, 3, reps));
  }
  Print("base64", ours, peer);

  // Without this reset the base64 maxima would carry over into the MD5 line.
  ours = peer = 0;
  for (int round = 0; round < benchsmoke::Rounds(3); ++round) {
    ours = std::max(ours, Rate([&] { sink = sink + MD5Text(data).size(); }, 3, reps));
    peer = std::max(peer, Rate([&] {
      EVP_Digest(bytes, kBuffer, digest, &digestSize, EVP_md5(), nullptr);
      sink = sink + digestSize;
    }, 3, reps));
  }
  Print("md5", ours, peer);
  return 0;
}
