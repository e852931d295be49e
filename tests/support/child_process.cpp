/*
 * Starts a program in a forked child whose three standard streams are pipes. One poll loop then
 * feeds the child's input and drains both of its outputs until both reach end of file or the time
 * limit passes. becomeChild sets up the working folder, environment, redirections and file size
 * limit before execv. The parent then reaps the child with waitpid and reports its exit code or
 * signal.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>

namespace qv::test {

namespace {

// In the child, between fork and exec: only async-signal-safe calls and _exit.
[[noreturn]] void becomeChild(const ChildLaunch& l, int in[2], int out[2], int err[2]) {
  // Every setup failure in the child ends with 126, which keeps it apart from the 127 that follows
  // a failed execv.
  if (!l.dir.empty() && ::chdir(l.dir.c_str()) != 0) ::_exit(126);
  // An entry with an empty value is removed from the child's environment rather than set to "".
  for (const auto& [k, v] : l.env)
    v.empty() ? ::unsetenv(k.c_str()) : ::setenv(k.c_str(), v.c_str(), 1);
  if (!l.stdinFile.empty()) {
    const int fd = ::open(l.stdinFile.c_str(), O_RDONLY);
    if (fd < 0) ::_exit(126);
    ::dup2(fd, 0);
    ::close(fd);
  } else {
    ::dup2(in[0], 0);
  }
  // The read end is closed at once, so each write to standard output fails, and under the default
  // SIGPIPE restored below it ends the child.
  if (l.closedStdout) {
    int closed[2];
    if (::pipe(closed) != 0) ::_exit(126);
    ::close(closed[0]);
    ::dup2(closed[1], 1);
    ::close(closed[1]);
  } else {
    ::dup2(out[1], 1);
  }
  ::dup2(err[1], 2);
  // All six pipe ends go, so the parent's reads see end of file once the child's copies of 1 and 2
  // close.
  for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
  if (l.fileSizeLimit >= 0) {
    const rlimit r{static_cast<rlim_t>(l.fileSizeLimit), static_cast<rlim_t>(l.fileSizeLimit)};
    if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ::_exit(126);
  }
  // The test program ignores SIGPIPE (below); the child starts with the default.
  std::signal(SIGPIPE, SIG_DFL);
  if (l.inChild) l.inChild();
  // argv[0] is the program's path as given.
  std::vector<char*> argv{const_cast<char*>(l.program.c_str())};
  for (const auto& a : l.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(l.program.c_str(), argv.data());
  ::_exit(127);
}

}  // namespace

ChildOutcome runChild(const ChildLaunch& launch) {
  ChildOutcome r;
  // A child that ends before reading all its input must not end the test with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2];
  // When a pipe cannot be made no child is started and the outcome keeps its defaults.
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) return r;
  const pid_t pid = ::fork();
  if (pid == 0) becomeChild(launch, in, out, err);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  ::fcntl(in[1], F_SETFL, O_NONBLOCK);

  // Input is written and both outputs are read as they come, so that no pipe fills up and
  // stalls the child.
  std::size_t written = 0;
  const std::string& input = launch.input;
  // With nothing to send, the child gets end of file at once, and poll skips the -1 entry.
  if (input.empty()) ::close(in[1]), in[1] = -1;
  pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(launch.timeoutSeconds);
  // The count of outputs still open: the loop waits for both outputs to end, whether or not all
  // the input was taken.
  int open = 2;
  while (open > 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      r.timedOut = true;
      break;
    }
    // The 200 ms poll timeout makes the deadline checked at least that often, even from a silent
    // child.
    const int ready = ::poll(fds, 3, 200);
    if (ready < 0 && errno != EINTR) break;
    // An interrupted poll or a timeout goes round again.
    if (ready <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // POLLHUP counts too, so a closed pipe is read once more and that read of 0 closes it.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
    if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n = ::write(fds[2].fd, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      // With SIGPIPE ignored, a write to a child that closed its input fails with EPIPE instead of
      // killing this process.
      if (n < 0 && errno != EAGAIN) written = input.size();  // the child closed its input
      if (written == input.size()) ::close(fds[2].fd), fds[2].fd = -1;
    }
  }
  for (pollfd& f : fds)
    if (f.fd >= 0) ::close(f.fd);
  // The kill happens only after a timeout, so exitCode stays -1 and signal becomes SIGKILL.
  if (r.timedOut) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child calling exit(3) gives exitCode 3 and signal 0.
  if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}

}  // namespace qv::test
