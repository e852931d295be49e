/*
 * Swaps in an error callback that records each error and gives it an answer, then puts the earlier
 * callback back when the recorder goes.
 */
#include "tests/support/error_recorder.h"

namespace qv::test {

ErrorRecorder::ErrorRecorder(Value answer) : answer_(std::move(answer)) {
  // The callback ERRORBLOCK returns is kept so the destructor can reinstall it.
  previous_ = ERRORBLOCK(Value::callback([this](std::vector<Value>& args) -> Value {
    ErrorPtr e = args.empty() ? nullptr : args[0].as<Error>();
    // A call without an error object is answered but not recorded.
    if (!e) return answer_;
    errors.push_back(e);
    return decide ? decide(*e) : answer_;
  }));
}

ErrorRecorder::~ErrorRecorder() { ERRORBLOCK(previous_); }

std::vector<std::string> ErrorRecorder::descriptions() const {
  std::vector<std::string> out;
  for (const ErrorPtr& e : errors) out.push_back(e->description.text());
  return out;
}

std::string ErrorRecorder::lastDescription() const {
  return errors.empty() ? "" : errors.back()->description.text();
}

}  // namespace qv::test
