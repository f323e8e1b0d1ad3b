#include "core/OCmdLine.h"

#include <QCoreApplication>
#include <QStringList>

#include <fstream>
#include <iterator>

#include "core/TextCase.h"

namespace {

// "/" also leads switches ("/SERVER=alpha"), but on this system it is how an
// absolute path begins, and file managers hand files over that way: an
// argument whose part before any "=" holds a second "/" is a path.
bool IsSwitch(std::string_view arg) {
  if (arg.empty()) return false;
  if (arg[0] == '-') return true;
  if (arg[0] != '/') return false;
  const std::string_view name = arg.substr(0, arg.find('='));
  return name.find('/', 1) == std::string_view::npos;
}

// Before the application object exists (the main block reads "l" and "u"
// first) the kernel's copy of argv is the source.
std::vector<std::string> ProcArguments() {
  std::vector<std::string> args;
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  if (!args.empty()) args.erase(args.begin());
  return args;
}

}  // namespace

std::vector<std::string> TCmdLine::Arguments() const {
  if (args_) return *args_;
  if (!QCoreApplication::instance()) return ProcArguments();
  std::vector<std::string> args;
  const QStringList list = QCoreApplication::arguments();
  for (qsizetype i = 1; i < list.size(); ++i) args.push_back(list[i].toStdString());
  return args;
}

bool TCmdLine::FindParam(std::string_view name, int n, std::string& value) const {
  value.clear();
  const std::string upper = UpperCase(name);
  for (const std::string& arg : Arguments()) {
    std::string rest;
    if (!upper.empty()) {
      if (arg.size() < 2 || !IsSwitch(arg)) continue;
      if (arg.size() - 1 < upper.size() || UpperCase(std::string_view(arg).substr(1, upper.size())) != upper)
        continue;
      rest = arg.substr(1 + upper.size());
      if (!rest.empty() && rest[0] == '=') rest.erase(0, 1);
    } else {
      if (IsSwitch(arg)) continue;
      rest = arg;
    }
    if (n >= 2) {
      --n;
      continue;
    }
    value = std::move(rest);
    return true;
  }
  return false;
}

bool TCmdLine::HasSwitch(std::string_view name) const {
  std::string value;
  return FindParam(name, 1, value);
}

bool TCmdLine::HelpAsked() const {
  for (const std::string& arg : Arguments())
    if (arg == "--help" || arg == "-help" || arg == "-h" || arg == "-?") return true;
  return false;
}

TCmdLine& CmdLine() {
  static TCmdLine instance;
  return instance;
}
