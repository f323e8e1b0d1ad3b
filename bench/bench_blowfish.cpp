// Blowfish CBC encryption speed against OpenSSL's (libcrypto, legacy
// provider) on the same 1 MiB buffer in the same process. Prints
// "BENCH blowfish_cbc ours=<MB/s> peer=<MB/s> ratio=<ours/peer>".
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "BenchSmoke.h"
#include "core/OBlowFish.h"

namespace {

constexpr size_t kBuffer = 1 << 20;
const unsigned char kKey[16] = {'b', 'e', 'n', 'c', 'h', 'm', 'a', 'r', 'k', ' ', 'k', 'e', 'y', ' ', '1', '6'};

// MB/s of the best of `rounds` timed runs of `reps` calls.
template <typename F>
double Rate(F&& run, int rounds, int reps) {
  // Keeps the fastest round, as a slower one also holds whatever else the machine was doing.
  double best = 0;
  for (int r = 0; r < benchsmoke::Rounds(rounds); ++r) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i) run();
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // Megabytes are decimal here: one call counts as 1.048576 MB, so 40 calls in 0.1 s give about
    // 419 MB/s.
    best = std::max(best, reps * (kBuffer / 1e6) / took.count());
  }
  return best;
}

}  // namespace

int main() {
  std::vector<unsigned char> data(kBuffer);
  // The shifted term adds one every 512 bytes; i * 31 alone would repeat every 256 bytes.
  for (size_t i = 0; i < kBuffer; ++i) data[i] = static_cast<unsigned char>(i * 31 + (i >> 9));

  TBlowFish ours;
  ours.SetKey(std::string_view(reinterpret_cast<const char*>(kKey), sizeof kKey));

  OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
  // Loading a provider by name keeps OpenSSL from loading its default one by itself, so that one
  // is loaded by name too.
  OSSL_PROVIDER* base = OSSL_PROVIDER_load(nullptr, "default");
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "BF-CBC", nullptr);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (!legacy || !cipher || !ctx) {
    std::fprintf(stderr, "OpenSSL's legacy provider or BF-CBC is not available\n");
    return 1;
  }
  const unsigned char iv[8] = {};
  // The cipher is set first without a key, because the key length has to be settled before the key
  // is handed over in the second call.
  EVP_EncryptInit_ex2(ctx, cipher, nullptr, nullptr, nullptr);
  EVP_CIPHER_CTX_set_key_length(ctx, sizeof kKey);
  EVP_EncryptInit_ex2(ctx, nullptr, kKey, iv, nullptr);
  // The buffer is 131,072 whole blocks of 8 bytes, so no padding is needed and no final call
  // follows.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  std::vector<unsigned char> out(kBuffer + 16);

  double oursRate = 0, peerRate = 0;
  const int reps = benchsmoke::Pick(40, 2);
  for (int round = 0; round < benchsmoke::Rounds(3); ++round) {
    // Ours and the peer take turns in each round, so a slow spell of the machine is less likely to
    // hit one alone.
    oursRate = std::max(oursRate, Rate([&] { ours.EncryptCBC(data.data(), kBuffer); }, 3, reps));
    peerRate = std::max(peerRate, Rate([&] {
      int n = 0;
      // The context is not set up again between calls: the chain runs on from the last block, and
      // the key setup stays outside the timing.
      EVP_EncryptUpdate(ctx, out.data(), &n, data.data(), static_cast<int>(kBuffer));
    }, 3, reps));
  }
  std::printf("BENCH blowfish_cbc ours=%.1f peer=%.1f ratio=%.3f\n", oursRate, peerRate, oursRate / peerRate);

  // The context and cipher go before the providers that supply them.
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(cipher);
  OSSL_PROVIDER_unload(legacy);
  if (base) OSSL_PROVIDER_unload(base);
  return 0;
}
