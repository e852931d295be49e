/*
 * Runs one dialog's event loop by taking events through APPEVENT and sending each to its target
 * window; closeDialog queues a close event that this loop hands to the dialog before returning.
 */
#include "platform/gui/dialog_loop.h"

#include "platform/gui/app.h"

namespace qv {

void runDialog(const std::shared_ptr<QvpDialog>& dialog, CallSite where) {
  calledFrom(where, __func__);
  Value mp1, mp2;
  ObjectPtr target;
  while (dialog && dialog->isCreated()) {
    const int code = APPEVENT(mp1, mp2, target);
    auto window = std::dynamic_pointer_cast<Window>(target);
    // No event and no target: nothing can ever come again.
    if (!window) {
      if (code == event::kNone) return;
      continue;
    }
    window->handleEvent(code, mp1, mp2);
    // The dialog's close handler has already run on the line above when the loop returns.
    if (code == event::kClose && window == dialog) return;
  }
}

void closeDialog(const std::shared_ptr<QvpDialog>& dialog, CallSite where) {
  calledFrom(where, __func__);
  if (dialog) postEvent(event::kClose, Value(), Value(), dialog);
}

}  // namespace qv
