/*
 * Turns a ".url" shortcut file into the address it holds, and a system sound event into the path
 * of its sound file.
 */
#include "core/ShellFiles.h"

#include <fmt/printf.h>

#include "core/FileUtils.h"
#include "core/TextCase.h"
#include "platform/Registry.h"

namespace {

bool EndsWith(const std::string& text, const std::string& tail) {
  // The size test comes first, because the subtraction would wrap around for a text shorter than
  // the tail.
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

void ResolveShortcutFile(std::string& path) {
  if (!EndsWith(path, ".url")) return;
  const std::string url = ResolveInternetShortcut(path);
  if (!url.empty()) path = url;
}

std::string AppEventSoundFile(const std::string& application, const std::string& event) {
  TRegistry reg(HKEY_CURRENT_USER);
  std::string file;
  if (!reg.OpenKeyReadOnly(fmt::sprintf("\\AppEvents\\Schemes\\Apps\\%s\\%s\\.Current", application, event)) ||
      !reg.ReadString("", file))
    return {};
  // Fewer than 4 characters would make substr start out of range and throw.
  return file.size() >= 4 && SameText(file.substr(file.size() - 4), ".wav") ? file : std::string();
}
