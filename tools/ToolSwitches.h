// The command-line check of the tools (cvserver, cvclient).
//
// The tools read their switches through the program's command line
// (core/OCmdLine.h: "-name=value", "/name=value" or "-namevalue", names in
// any case). A switch the tool does not know, or a plain argument beyond those
// it takes, would otherwise be ignored in silence, so the tool refuses it and
// prints its usage text instead.
#pragma once

#include <cstddef>
#include <vector>

struct TToolSwitch {
  const char* Name;
  bool TakesValue;  // without a value the switch must be exactly "-name"
};

// True when every argument of the command line is one of `known` or one of
// at most `plainArguments` plain arguments, and none asks for help.
bool ToolArgumentsUsable(const std::vector<TToolSwitch>& known, size_t plainArguments);
