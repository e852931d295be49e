// Presentation-space attribute helpers. Each forwards one request to `oPS`, or to the
// application window's presentation space when `oPS` is exactly NIL, and returns the
// result unchanged. The overload chosen (the number of arguments passed) picks the form.
// Each is a level of the call stack, named after the helper.
#pragma once

#include "platform/runtime/value.h"

namespace qv {

Value GRAERROR(CallSite where = CallSite());
Value GRAERROR(const Value& oPS, CallSite where = CallSite());
Value GRASETCOLOR(CallSite where = CallSite());
Value GRASETCOLOR(const Value& oPS, CallSite where = CallSite());
Value GRASETCOLOR(const Value& oPS, const Value& nForeground, CallSite where = CallSite());
Value GRASETCOLOR(const Value& oPS, const Value& nForeground, const Value& nBackground,
                  CallSite where = CallSite());
Value GRASETATTRLINE(CallSite where = CallSite());
Value GRASETATTRLINE(const Value& oPS, CallSite where = CallSite());
Value GRASETATTRLINE(const Value& oPS, const Value& aAttr, CallSite where = CallSite());
Value GRASETATTRMARKER(CallSite where = CallSite());
Value GRASETATTRMARKER(const Value& oPS, CallSite where = CallSite());
Value GRASETATTRMARKER(const Value& oPS, const Value& aAttr, CallSite where = CallSite());
Value GRASETATTRAREA(CallSite where = CallSite());
Value GRASETATTRAREA(const Value& oPS, CallSite where = CallSite());
Value GRASETATTRAREA(const Value& oPS, const Value& aAttr, CallSite where = CallSite());
Value GRASETATTRSTRING(CallSite where = CallSite());
Value GRASETATTRSTRING(const Value& oPS, CallSite where = CallSite());
Value GRASETATTRSTRING(const Value& oPS, const Value& aAttr, CallSite where = CallSite());
Value GRASETFONT(CallSite where = CallSite());
Value GRASETFONT(const Value& oPS, CallSite where = CallSite());
Value GRASETFONT(const Value& oPS, const Value& oFont, CallSite where = CallSite());
Value GRASEGDRAWMODE(CallSite where = CallSite());
Value GRASEGDRAWMODE(const Value& oPS, CallSite where = CallSite());
Value GRASEGDRAWMODE(const Value& oPS, const Value& nMode, CallSite where = CallSite());

}  // namespace qv
