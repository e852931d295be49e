// Runs a program as a child process and collects what it writes, for tests of whole
// programs: exit code, signal, standard output and standard error.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qv::test {

struct ChildLaunch {
  std::string program;                     // the program's path
  std::vector<std::string> args;           // after argv[0], which is the program's name
  std::filesystem::path dir;               // the working folder ("": this process's)
  std::map<std::string, std::string> env;  // set in the child; an empty value unsets
  std::string input;                       // standard input, through a pipe
  std::string stdinFile;                   // or standard input from this file
  bool closedStdout = false;               // standard output a pipe nobody reads
  long fileSizeLimit = -1;                 // RLIMIT_FSIZE in bytes
  std::function<void()> inChild;           // last preparations in the child
  int timeoutSeconds = 60;                 // then the child is killed
};

struct ChildOutcome {
  int exitCode = -1;  // -1: ended by a signal (killed after the time limit included)
  int signal = 0;
  bool timedOut = false;
  std::string out, err;
};

// Runs the child and reads both of its outputs as they come (through pipes, not files:
// a child that limits the size of the files it writes must still be able to report),
// feeding its input meanwhile. A child that cannot be started ends with exit code 127.
ChildOutcome runChild(const ChildLaunch& launch);

}  // namespace qv::test
