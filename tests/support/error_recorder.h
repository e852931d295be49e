// An error callback for tests: it keeps every error object it is handed and answers as the
// test says, so that a runtime error is something to look at, not the end of the test run.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/runtime/error.h"

namespace qv::test {

// Installed for its lifetime; the callback in force before comes back when it goes. Each
// error is answered with `answer` (false: the operation's default), or with what `decide`
// returns when it is set.
class ErrorRecorder {
 public:
  explicit ErrorRecorder(Value answer = Value(false));
  ~ErrorRecorder();
  ErrorRecorder(const ErrorRecorder&) = delete;
  ErrorRecorder& operator=(const ErrorRecorder&) = delete;

  // The errors' descriptions, oldest first; the last one ("" when there was none).
  std::vector<std::string> descriptions() const;
  std::string lastDescription() const;

  std::vector<ErrorPtr> errors;
  std::function<Value(Error&)> decide;

 private:
  Value answer_;
  Value previous_;
};

}  // namespace qv::test
