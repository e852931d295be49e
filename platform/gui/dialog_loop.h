// A program's event loop for one dialog, and closing a dialog from code.
#pragma once

#include <memory>

#include "platform/gui/window.h"
#include "platform/runtime/callstack.h"

namespace qv {

// Waits for events and sends each to its window until a close request for `dialog` has
// been handled (its title bar's close button, Alt+F4, closeDialog), the dialog has been
// destroyed, or no event can come any more (no window left to give input to). Close
// requests of other windows go to them and the loop goes on. The dialog is left as it is:
// hide or destroy it afterwards.
//
// SIGTERM, SIGINT and SIGHUP and a lost display never return here: they end the program
// at once through its exit procedures (addExitProcedure), as a quit does.
void runDialog(const std::shared_ptr<QvpDialog>& dialog, CallSite where = CallSite());

// Queues a close request for `dialog`, the same as its title bar's close button: its
// `close` callback runs when the request is handled, and runDialog then returns. Safe to
// call from the dialog's own controls' callbacks.
void closeDialog(const std::shared_ptr<QvpDialog>& dialog, CallSite where = CallSite());

}  // namespace qv
