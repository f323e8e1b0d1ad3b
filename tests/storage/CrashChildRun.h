// Runs of the crash test's child process (tests/storage/helper), and the
// checks of what a killed child left behind; shared by the crash tests.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/storage/TableTestUtil.h"
#include "tests/storage/helper/CrashWorkload.h"

namespace tabletest {

struct TChild {
  pid_t Pid = -1;
  int Out = -1;  // read end of the child's stdout
};

// Starts the child on the table (which holds generation `gen`); `extra`
// are its further arguments (its mode).
inline TChild StartChild(const std::string& table, int32_t gen, const std::string& errFile,
                         const std::vector<std::string>& extra = {}) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  std::vector<std::string> args = {CV_TABLE_CRASH_CHILD, table, std::to_string(gen)};
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (err >= 0) dup2(err, 2);
    close(fds[0]);
    execv(CV_TABLE_CRASH_CHILD, argv.data());
    _exit(127);
  }
  close(fds[1]);
  return {pid, fds[0]};
}

// Reads what is there (waiting up to `ms` for the first bytes); false at EOF.
inline bool ReadSome(int fd, std::string& out, int ms) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, ms) <= 0) return true;
  char buf[4096];
  ssize_t n = read(fd, buf, sizeof buf);
  if (n <= 0) return false;
  out.append(buf, static_cast<size_t>(n));
  return true;
}

inline int32_t LastReported(const std::string& out, int32_t fallback) {
  size_t end = out.rfind('\n');
  if (end == std::string::npos) return fallback;
  size_t start = out.rfind('\n', end - 1);
  start = start == std::string::npos ? 0 : start + 1;
  return std::stoi(out.substr(start, end - start));
}

// Opens the table and checks it holds `model` or, when that fails, the
// generation after it; moves the model along in that case.
inline void ExpectCompletedFlush(const std::string& path, crashload::TModel& model) {
  TDWTable t;
  ASSERT_TRUE(t.Open(path)) << LastErr().Text;
  ASSERT_EQ(Integrity(t), "");
  std::string diff = crashload::Compare(t, model);
  if (!diff.empty()) {
    crashload::TModel next = model;
    next.Apply(model.Gen + 1);
    std::string diffNext = crashload::Compare(t, next);
    ASSERT_EQ(diffNext, "") << "neither generation " << model.Gen << " (" << diff << ") nor the next";
    model = std::move(next);
  }
  ASSERT_TRUE(t.Close());
}

inline void MakeBase(const std::string& path, crashload::TModel& model, int32_t generations) {
  TDWTable t;
  crashload::Define(t);
  ASSERT_TRUE(t.CreateTable(path, 1));
  for (int32_t g = 1; g <= generations; ++g) {
    ASSERT_TRUE(crashload::ApplyToTable(t, g, static_cast<int32_t>(model.Rows.size())));
    model.Apply(g);
  }
  ASSERT_TRUE(t.Close());
}

// Starts a child on the table (which holds generation `gen`), kills it with
// SIGKILL a random moment (up to 25 ms) after its first completed flush, or
// with `early` after its start (perhaps while it opens and rolls back), and
// reaps it. Returns the last generation it reported, `gen` when none;
// `status` is its wait status.
inline int32_t KillChildAtRandom(const std::string& table, int32_t gen, const std::string& errFile, const char* mode,
                                 bool early, std::mt19937& rng, int& status) {
  status = 0;  // not signalled: the child never ran
  TChild child = StartChild(table, gen, errFile, *mode ? std::vector<std::string>{mode} : std::vector<std::string>{});
  if (child.Pid <= 0) return gen;
  std::string out;
  if (!early) {
    for (int waited = 0; out.empty() && waited < 10000; waited += 20)
      if (!ReadSome(child.Out, out, 20)) break;
  }
  std::this_thread::sleep_for(std::chrono::microseconds(rng() % 25000));
  kill(child.Pid, SIGKILL);
  waitpid(child.Pid, &status, 0);
  while (ReadSome(child.Out, out, 0)) {
  }
  close(child.Out);
  return LastReported(out, gen);
}

// Runs the child in its mode "cut" (see helper/table_crash_child.cc): it
// dies in the flush of generation `gen` + 1 with the table's last
// `blocksLeft` blocks of that flush not written. False when it failed.
inline bool DieInAFlush(const std::string& table, int32_t gen, int32_t blocksLeft, const std::string& errFile) {
  TChild child = StartChild(table, gen, errFile, {"cut", std::to_string(blocksLeft)});
  if (child.Pid <= 0) return false;
  std::string out;
  while (ReadSome(child.Out, out, 1000)) {
  }
  close(child.Out);
  int status = 0;
  waitpid(child.Pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace tabletest
