// Helpers of the transport tests: a peer process (tests/rpc_peer) with its
// own data folder, talking to the test through its standard output; free
// loopback ports; a small server hub and a recorder of hub events.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/ErrorRec.h"
#include "core/ohooks.h"
#include "platform/Paths.h"
#include "testsupport/Loopback.h"

extern char** environ;

namespace peer {

using loopback::FreePort;

class TPeerProcess {
 public:
  // Starts the peer (or `program`) with `args`; its data folder is `home`
  // (made when missing).
  TPeerProcess(const std::vector<std::string>& args, const std::string& home, const char* program = nullptr) {
#ifdef CV_RPC_PEER
    if (!program) program = CV_RPC_PEER;
#endif
    ForceDirectories(home);
    int out[2], in[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("CORVALLUMEN_HOME=", 0) != 0) env.emplace_back(*e);
    env.push_back("CORVALLUMEN_HOME=" + home);
    env.push_back("QT_QPA_PLATFORM=offscreen");
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&fPid, program, &actions, nullptr, argv.data(), envp.data()) != 0) fPid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(in[0]);
    fOut = out[0];
    fIn = in[1];  // the peer ends when this closes
  }
  ~TPeerProcess() { Stop(); }
  TPeerProcess(const TPeerProcess&) = delete;
  TPeerProcess& operator=(const TPeerProcess&) = delete;

  bool Running() const { return fPid > 0; }

  // The next line the peer printed, or "" after `ms` milliseconds.
  std::string ReadLine(int ms = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const size_t nl = fBuffer.find('\n');
      if (nl != std::string::npos) {
        std::string line = fBuffer.substr(0, nl);
        fBuffer.erase(0, nl + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || fOut < 0) return {};
      pollfd p{fOut, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[4096];
      const ssize_t n = ::read(fOut, chunk, sizeof chunk);
      if (n <= 0) {
        ::close(fOut);
        fOut = -1;
        continue;
      }
      fBuffer.append(chunk, static_cast<size_t>(n));
    }
  }

  // Reads lines until one starts with `prefix`; "" when none came in time.
  std::string WaitFor(const std::string& prefix, int ms = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return {};
      std::string line = ReadLine(static_cast<int>(left.count()));
      if (line.rfind(prefix, 0) == 0) return line;
      if (line.empty() && fOut < 0) return {};
    }
  }

  // Ends the peer (closing its input), waiting briefly before killing it;
  // its exit status, or -1.
  int Stop() {
    if (fIn >= 0) ::close(fIn);
    fIn = -1;
    int status = -1;
    if (fPid > 0) {
      for (int i = 0; i < 100; ++i) {
        if (::waitpid(fPid, &status, WNOHANG) == fPid) {
          fPid = -1;
          break;
        }
        ::usleep(10000);
      }
      if (fPid > 0) {
        ::kill(fPid, SIGKILL);
        ::waitpid(fPid, &status, 0);
        fPid = -1;
      }
    }
    if (fOut >= 0) ::close(fOut);
    fOut = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t fPid = -1;
  int fOut = -1;
  int fIn = -1;
  std::string fBuffer;
};

// Starts `rpc_peer serve` on a free port of 127.0.0.1 (trying again when
// another test took the port first); the port, or 0.
inline int StartServer(std::unique_ptr<TPeerProcess>& process, const std::string& home,
                       const std::vector<std::string>& extra = {}) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int port = FreePort();
    std::vector<std::string> args = {"serve", "127.0.0.1:" + std::to_string(port)};
    args.insert(args.end(), extra.begin(), extra.end());
    process = std::make_unique<TPeerProcess>(args, home);
    const std::string line = process->WaitFor("READY", 15000);
    if (!line.empty()) return port;
    process.reset();
  }
  return 0;
}

// One hub event as a test sees it.
struct THubEvent {
  int32_t Code = 0;
  intptr_t Data = 0;
  std::string Text;
  TDoErrorRec Error() const {
    TDoErrorRec rec;
    StrToErrorRec(Text, rec);
    return rec;
  }
};

// Records every event of the given numbers of a hub (observer handlers).
class THookTape {
 public:
  THookTape(THooks& hub, std::initializer_list<int32_t> numbers) : fHub(hub) {
    for (int32_t n : numbers)
      hub.AddHook2(n, MakeHookFn2(this, this, [this](void*, int32_t code, intptr_t data, const std::string& text) {
                     Events.push_back(THubEvent{code, data, text});
                   }));
  }
  ~THookTape() { fHub.RemoveHook2(MakeHookFn2(this, this, {}).Key); }
  size_t Count(int32_t code) const {
    size_t n = 0;
    for (const auto& e : Events) n += e.Code == code;
    return n;
  }
  const THubEvent* Last(int32_t code) const {
    for (auto it = Events.rbegin(); it != Events.rend(); ++it)
      if (it->Code == code) return &*it;
    return nullptr;
  }
  bool HasText(int32_t code, const std::string& text) const {
    for (const auto& e : Events)
      if (e.Code == code && e.Text == text) return true;
    return false;
  }
  std::vector<THubEvent> Events;

 private:
  THooks& fHub;
};

}  // namespace peer
