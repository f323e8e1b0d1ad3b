// The script's lines as they come on standard input, read on the thread
// that runs the tool's event loop whenever the descriptor has something to
// read. No thread of its own: a reader blocked in a read outlives the tool
// and runs on beside the exit handlers (in the standard streams, which
// they flush and unbuffer without a lock), where nothing may still run.
//
// Each complete line is handed on without its "\n"; a last line without
// one is handed on at the end of the input.
// The end of the input (or a descriptor that cannot be read) is told once,
// after the last line; nothing is read after that or after Stop.
#pragma once

#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

class TScriptInput {
 public:
  TScriptInput(int fd, std::function<void(std::string line)> onLine, std::function<void()> onEnd);
  ~TScriptInput();
  TScriptInput(const TScriptInput&) = delete;
  TScriptInput& operator=(const TScriptInput&) = delete;

  // Starts watching the descriptor (the event loop's thread). A descriptor
  // that cannot be watched ends the input at once.
  void Start();
  // Reads no more.
  void Stop();

 private:
  void ReadAvailable();
  void End();

  int fFd;
  std::function<void(std::string)> fOnLine;
  std::function<void()> fOnEnd;
  std::unique_ptr<QSocketNotifier> fNotifier;
  std::string fPartial;
  bool fEnded = false;
};
