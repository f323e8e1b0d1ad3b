// The stream cipher run once over a text with a key: the same call encrypts
// and decrypts.
#pragma once

#include <string>

#include "core/StringCipher.h"

inline std::string Crypt(const std::string& key, std::string text) {
  TStreamCipher cipher;
  cipher.StreamKey(key);
  cipher.StreamCrypt(text);
  return text;
}
