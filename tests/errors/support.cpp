#include "support.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace qvtest {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
}

void ErrorsTest::SetUp() {
  previousDir_ = fs::current_path();
  std::string tmpl = (fs::temp_directory_path() / "qv-errors-XXXXXX").string();
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  dir_ = tmpl;
  fs::current_path(dir_);
  qv::resetSettings();
  qv::setAppType(qv::kAppTypeGui);
  qv::SETAPPWINDOW(nullptr);
  qv::setDacSessionProvider({});
  qv::ERRORLEVEL(0);
  previousBlock_ = qv::ERRORBLOCK();
  qv::setBoxResponder([this](const qv::BoxRecord& r) {
    if (onBox_) onBox_(r);
    if (answers_.empty()) return 0;
    int a = answers_.front();
    answers_.pop_front();
    return a;
  });
  qv::ErrorSys();
}

void ErrorsTest::TearDown() {
  qv::ERRORBLOCK(previousBlock_);
  qv::setBoxResponder({});
  qv::setDacSessionProvider({});
  qv::resetSettings();
  fs::current_path(previousDir_);
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

void ErrorsTest::respond(std::vector<int> answers) {
  answers_.assign(answers.begin(), answers.end());
}

int ErrorsTest::runProgram(const std::function<void()>& body) {
  qv::Roles roles;
  roles.errorSys = qv::ErrorSys;
  roles.main = [&]() -> qv::Value {
    body();
    return {};
  };
  return qv::startProgram(roles);
}

ChildResult runChild(const std::vector<std::string>& args, const std::string& input,
                     const fs::path& cwd) {
  ChildResult result;
  // A child that ends before reading all its input must not kill the test with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  // Pipes, not files, take the child's output: a child that limits the size of the files
  // it writes must still be able to report.
  int in[2], out[2], err[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) return result;
  std::vector<std::string> argvStore = {QV_ERRORS_CHILD};
  argvStore.insert(argvStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argvStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  std::size_t done = 0;
  while (done < input.size()) {
    ssize_t n = ::write(in[1], input.data() + done, input.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(in[1]);
  // Both outputs are read as they come, so that neither pipe fills up and stalls the child.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  for (int open = 2; open > 0;) {
    if (::poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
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
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace qvtest
