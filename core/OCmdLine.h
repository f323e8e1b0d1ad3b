// The program's command line.
//
// An argument that begins with "-" or "/" and is at least two characters long
// is a switch argument: its name is matched, ignoring letter case, against the
// start of what follows the first character, and what comes after the name
// (after one optional "=") is the switch's value. So -server=alpha,
// /SERVER=alpha and -serveralpha all give "server" the value alpha, and -load
// counts as "l" with the value "oad". An argument led by "/" whose part
// before any "=" holds a second "/" is an absolute path, not a switch. Every
// other argument, empty ones included, is a plain argument (a file to open or
// import); a lone "-" or "/" is neither.
//
// The object keeps no state of its own: every call reads the process's
// arguments afresh (the program path itself excluded), unless a test has set
// a list of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TCmdLine {
 public:
  TCmdLine() = default;
  explicit TCmdLine(std::vector<std::string> arguments) : args_(std::move(arguments)) {}

  // True when the switch occurs at least once.
  bool HasSwitch(std::string_view name) const;
  // With a name: the value of the n-th occurrence of that switch; with an
  // empty name: the n-th plain argument. n counts from 1 (0 or less counts
  // as 1). False and an empty value when there is no such occurrence.
  bool FindParam(std::string_view name, int n, std::string& value) const;
  // True when an argument asks for a usage text: "--help", "-help", "-h" or "-?".
  bool HelpAsked() const;

  // Replaces the process's arguments (without the program path); tests only.
  void SetArguments(std::vector<std::string> arguments) { args_ = std::move(arguments); }
  void UseProcessArguments() { args_.reset(); }
  // The arguments the next call will see, without the program path.
  std::vector<std::string> Arguments() const;

 private:
  std::optional<std::vector<std::string>> args_;
};

// The one process-wide instance.
TCmdLine& CmdLine();
