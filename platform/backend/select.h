// The program's choice of backend.
#pragma once

#include <memory>
#include <string>

#include "platform/gui/backend.h"

namespace qv {

// A headless backend when there is no display (or `forceHeadless`), else SDL; `why` says
// which and why in one line. `scale` (1 or 2) is the screen pixels for each logical pixel;
// 0 takes the desktop's for a real window and 1 headless.
std::unique_ptr<Backend> makeDefaultBackend(bool forceHeadless, std::string* why = nullptr,
                                            int scale = 0);

}  // namespace qv
