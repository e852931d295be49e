// The application routine: the platform's application window is left as it is.
#include "platform/runtime/runtime.h"
#include "shell/program.h"

namespace qv {

Value AppSys() {
  QV_ROUTINE(AppSys);
  return {};
}

}  // namespace qv
