// cvserver_faults: the server program (tools/cvserver) with the write
// faults of the table I/O layer (storage/TableIO.h) under a test's control.
// Lines on standard input arm and lift them, each answered on standard
// output once it is in force:
//
//   fail ERROR BYTES   writes fail with ERROR (ENOSPC, EIO, EDQUOT or EFBIG)
//                      once BYTES more bytes have been written: "FAULT ARMED"
//   lift               writes succeed again: "FAULT LIFTED"
//
// Everything else is cvserver's: switches, READY, STOPPED, exit codes.
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "storage/TableIO.h"
#include "tools/cvserver/ServerProgram.h"

namespace {

int ErrorNamed(const std::string& name) {
  if (name == "EIO") return EIO;
  if (name == "EDQUOT") return EDQUOT;
  if (name == "EFBIG") return EFBIG;
  return name == "ENOSPC" ? ENOSPC : 0;
}

void Answer(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

// Reads commands until standard input ends.
void Control() {
  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream words(line);
    std::string command, error;
    long long bytes = -1;
    words >> command >> error >> bytes;
    if (command == "fail" && ErrorNamed(error) != 0 && bytes >= 0) {
      TIOFaultPlan::Arm(bytes, 0, ErrorNamed(error));
      Answer("FAULT ARMED");
    } else if (command == "lift") {
      TIOFaultPlan::Disarm();
      Answer("FAULT LIFTED");
    } else {
      Answer("FAULT UNKNOWN");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::thread(Control).detach();
  return RunServerProgram(argc, argv);
}
