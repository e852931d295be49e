// The exit routine: commits and closes every open work area, or rolls it back and closes
// it when that fails. Errors here are not shown: a temporary error callback breaks out of
// the failing step instead.
#include "platform/runtime/database.h"
#include "platform/runtime/error.h"
#include "platform/runtime/runtime.h"
#include "shell/program.h"

namespace qv {

Value AppExit() {
  QV_ROUTINE(AppExit);
  // In force until the routine is left, however it is left.
  const ScopedErrorBlock breakOut(Value::callback([](std::vector<Value>& args) -> Value {
    QV_CALLBACK("break callback of AppExit");
    BREAK(args.empty() ? Value() : args[0]);
  }));

  const Value areas = WORKSPACELIST();
  for (std::size_t i = 1; i <= areas.length(); ++i) {
    const Value area = areas.element(i);
    protectedBlock(
        [&] {
          inWorkArea(area, [] { DBCOMMIT(); });
          inWorkArea(area, [] { DBCLOSEAREA(); });
        },
        [&](const Value&) {
          // A failing rollback or close must not cost the remaining work areas their own
          // attempt, so the recovery runs in a protected block of its own.
          protectedBlock([&] {
            inWorkArea(area, [] { DBRROLLBACK(); });
            inWorkArea(area, [] { DBCLOSEAREA(); });
          });
        });
  }
  return {};
}

void callback() {
  QV_ROUTINE(callback);
  addExitProcedure([] { AppExit(); });
}

}  // namespace qv
