// Checks shared by the drop fuzz targets: text handed on is UTF-8, and a
// mail file name is one safe path component.
#pragma once

#include <cstdlib>
#include <string>

#include "ui/dragdrop/ClipboardFormats.h"

inline void CheckUtf8(const std::string& text) {
  if (ValidUtf8(text) != text) abort();
}

inline void CheckMailFileName(const std::string& name) {
  if (name.empty()) return;
  const std::string suffix = ".eml";
  if (name.size() < suffix.size() || name.size() > 200 + suffix.size()) abort();
  if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) abort();
  const std::string subject = name.substr(0, name.size() - suffix.size());
  if (subject.empty() || subject[0] == '.' || subject.find("..") != std::string::npos) abort();
  for (char c : subject) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) abort();
  }
}
