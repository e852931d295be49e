/*
 * Implements the error-test fixture. SetUp puts each test in a fresh temporary folder, resets the
 * settings, app type, app window, session provider and error level, saves the error block and
 * installs a responder that calls onBox_ and then pops the next scripted answer. TearDown restores
 * the block and removes the hooks. runProgram runs a body in-process under startProgram, while
 * runChild launches the helper executable.
 */
#include "support.h"

namespace qv::test {

namespace fs = std::filesystem;

// An empty text, or a text ending in "\n", yields a final empty string.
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
  work_.emplace("qv-errors", TempDir::Enter::kYes);
  dir_ = work_->path();
  qv::resetSettings();
  qv::setAppType(qv::kAppTypeGui);
  qv::SETAPPWINDOW(nullptr);
  qv::setDacSessionProvider({});
  qv::resetErrorLevel();
  previousBlock_ = qv::ERRORBLOCK();
  qv::setBoxResponder([this](const qv::BoxRecord& r) {
    if (onBox_) onBox_(r);
    // When the script runs out, 0 lets the box take its default.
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
  work_.reset();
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
  ChildLaunch launch;
  launch.program = QV_ERRORS_CHILD;
  launch.args = args;
  launch.input = input;
  launch.dir = cwd;
  return test::runChild(launch);
}

}  // namespace qv::test
