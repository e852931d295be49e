// The array functions: ARRAY and ASCAN.
#include <cstdint>

#include "platform/runtime/internal.h"
#include "platform/runtime/runtime.h"

namespace qv {

using detail::argumentError;
using detail::countArg;

namespace {
const char* const kNotNumber = "Argument is not numeric";
}  // namespace

Value ARRAY(const Value& nLength, CallSite where) {
  calledFrom(where, __func__);
  std::int64_t n = 0;
  // A NIL length, a non-number or a negative count raises an argument error and yields NIL.
  if (nLength.isNil() || !countArg(nLength, 0, n) || n < 0)
    return argumentError("ARRAY", {nLength}, "Array length is not a number of 0 or more", Value());
  if (static_cast<std::uint64_t>(n) > detail::kMaxArray)
    return argumentError("ARRAY", {nLength}, "Array length exceeds the limit", Value());
  return Value::arrayOf(static_cast<std::size_t>(n));
}

Value ASCAN(const Value& a, const Value& what, const Value& nStart, const Value& nCount,
            CallSite where) {
  calledFrom(where, __func__);
  if (!a.isArray())
    return argumentError("ASCAN", {a, what, nStart, nCount}, "Argument is not an array", Value(0),
                         true);
  std::int64_t start = 1, count = 0;
  // Without arguments, the scan starts at position 1, and INT64_MAX as the count makes it run to
  // the end.
  if (!countArg(nStart, 1, start) || !countArg(nCount, INT64_MAX, count))
    return argumentError("ASCAN", {a, what, nStart, nCount}, kNotNumber, Value(0), true);
  // A start below 1 is raised to 1, so nStart 0 scans from the first element.
  if (start < 1) start = 1;
  // A copy of the pointer keeps the array alive while a callback runs.
  ArrayPtr arr = a.array();  // NOLINT(performance-unnecessary-copy-initialization)
  if (!arr) return Value(0);
  // Positions are 1-based. For example, a five-element array with start 2 and count 2 checks
  // positions 2 and 3, then stops.
  for (std::int64_t i = start; count > 0; ++i, --count) {
    // The callback may shrink the array: look at its size every time.
    if (static_cast<std::uint64_t>(i) > arr->size()) break;
    Value element = (*arr)[static_cast<std::size_t>(i - 1)];
    // A callback receives the element and its position. Only a logical true ends the scan, and any
    // other result moves on to the next element.
    if (what.isCallback()) {
      std::vector<Value> args{element, Value(static_cast<double>(i))};
      Value r = what.call(args);
      if (r.isLogical() && r.logical()) return Value(static_cast<double>(i));
    } else if (element.looselyEquals(what)) {
      return Value(static_cast<double>(i));
    }
  }
  // 0 means that no element matched.
  return Value(0);
}

}  // namespace qv
