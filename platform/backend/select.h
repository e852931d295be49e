// The program's choice of backend.
#pragma once

#include <memory>
#include <string>

#include "platform/gui/backend.h"

namespace qv {

// A headless backend when there is no display (or `forceHeadless`), else SDL; `why` says
// which and why in one line.
std::unique_ptr<Backend> makeDefaultBackend(bool forceHeadless, std::string* why = nullptr);

}  // namespace qv
