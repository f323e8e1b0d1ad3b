// A child process kept to the processors an environment variable names, so
// that a benchmark's figures of a server on two cores are not those of the
// machine's other work: CV_BENCH_SERVER_CPUS for the server program
// (ServerProcess.h), CV_BENCH_FLOOD_CPUS for a benchmark's flooding
// process, apart from the clients it is measured against. A value is a
// processor list as taskset takes it ("6,7", "6-7", "0,4-5"); unset or
// empty leaves the child on the caller's own processors.
//
//   CV_BENCH_SERVER_CPUS=6,7 CV_BENCH_FLOOD_CPUS=3-5 taskset -c 0-2 build/bench/bench_logon_holds
#pragma once

#include <QProcess>
#include <string>

namespace testsupport {

inline constexpr const char* kServerCpusVariable = "CV_BENCH_SERVER_CPUS";
inline constexpr const char* kFloodCpusVariable = "CV_BENCH_FLOOD_CPUS";

// Before `process` starts: it will run on the processors `variable` names,
// and so will its threads. False with `why` when the value is no list of
// processors. A processor the machine lacks ends the child before its
// program runs, saying so on its error output.
bool PinToProcessorsOf(QProcess& process, const char* variable, std::string& why);

}  // namespace testsupport
