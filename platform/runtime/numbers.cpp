// The number functions: STR's formatting (rounded half away from zero, as the platform
// always rounded), INT, ABS, MAX and MIN.
#include <cmath>
#include <cstdio>

#include "platform/runtime/internal.h"
#include "platform/runtime/runtime.h"

namespace qv {

using detail::argumentError;
using detail::countArg;

namespace {

const char* const kNotNumber = "Argument is not numeric";

constexpr std::int64_t kPow10[] = {1,
                                   10,
                                   100,
                                   1000,
                                   10000,
                                   100000,
                                   1000000,
                                   10000000,
                                   100000000,
                                   1000000000,
                                   10000000000,
                                   100000000000,
                                   1000000000000,
                                   10000000000000,
                                   100000000000000,
                                   1000000000000000};

// The digits of n with `decimals` places, rounded half away from zero (so 2.5 gives 3,
// where printf would round to even). Empty for NaN and infinities.
std::string numberDigits(double n, int decimals) {
  // Non-finite values give "", which strPlain turns into stars and trimmedNumber never passes in.
  if (!std::isfinite(n)) return "";
  // Fast path: kPow10 covers only 0 to 15 decimals, and a scaled value under 9e15 (below 2^53)
  // holds every integer exactly, so std::round gives an exact half-away-from-zero rounding. For
  // example, -0.25 with 1 decimal scales to -2.5, rounds to -3, and is built as "-" + "0" + ".3".
  if (decimals <= 15) {
    double scaled = n * static_cast<double>(kPow10[decimals]);
    if (std::fabs(scaled) < 9.0e15) {
      std::int64_t r = static_cast<std::int64_t>(std::round(scaled));
      // A negative number that rounds to zero gives r == 0 and so "0" with no sign, e.g. -0.4 with
      // 0 decimals.
      bool negative = r < 0;
      std::uint64_t mag = negative ? static_cast<std::uint64_t>(-r) : static_cast<std::uint64_t>(r);
      std::uint64_t p = static_cast<std::uint64_t>(kPow10[decimals]);
      std::string out = negative ? "-" : "";
      out += std::to_string(mag / p);
      if (decimals > 0) {
        std::string frac = std::to_string(mag % p);
        out += '.';
        // Left-pads the fraction to the full number of places: 0.03 with 2 decimals has mag 3 and
        // p 100, frac "3", giving "0.03".
        out.append(static_cast<std::size_t>(decimals) - frac.size(), '0');
        out += frac;
      }
      return out;
    }
  }
  // Larger magnitudes or more than 15 decimals fall back to snprintf, rounding as printf does.
  char buf[400];
  int len = std::snprintf(buf, sizeof buf, "%.*f", decimals, n);
  if (len < 0) return "";
  // Output longer than the buffer (e.g. 1e300 with 30 decimals) is formatted again into a string
  // of the exact length, then trimmed of the terminating NUL.
  if (static_cast<std::size_t>(len) >= sizeof buf) {
    std::string big(static_cast<std::size_t>(len) + 1, '\0');
    std::snprintf(big.data(), big.size(), "%.*f", decimals, n);
    big.resize(static_cast<std::size_t>(len));
    return big;
  }
  return std::string(buf, static_cast<std::size_t>(len));
}

// As many decimals as the number needs, at most 9; 0 for whole numbers.
int neededDecimals(double n) {
  // Only non-whole finite numbers get past here, so at least one decimal is kept: 0.25 formats as
  // "0.250000000" and the zeros strip down to 2 decimals.
  if (!std::isfinite(n) || n == std::trunc(n)) return 0;
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.9f", n);
  std::string s(buf);
  int decimals = 9;
  while (decimals > 1 && s[s.size() - 1] == '0') {
    s.pop_back();
    --decimals;
  }
  return decimals;
}

}  // namespace

namespace detail {

// `width` must be non-negative: it is cast to size_t and, when the digits do not fit or are empty,
// becomes the count of stars, e.g. 123456 in width 4 gives "****".
std::string strPlain(double n, std::int64_t width, int decimals) {
  std::string digits = numberDigits(n, decimals);
  std::size_t w = static_cast<std::size_t>(width);
  if (digits.empty() || digits.size() > w) return std::string(w, '*');
  return std::string(w - digits.size(), ' ') + digits;
}

std::string strDefault(double n) {
  int decimals = neededDecimals(n);
  // 0.25 gets 2 decimals and width 13, giving nine blanks then "0.25"; 7 gets width 10.
  return strPlain(n, decimals > 0 ? 11 + decimals : 10, decimals);
}

std::string trimmedNumber(double n) {
  // Non-finite values are spelled out here instead of the stars strPlain would give.
  if (!std::isfinite(n)) return std::isnan(n) ? "NaN" : (n > 0 ? "Inf" : "-Inf");
  return numberDigits(n, neededDecimals(n));
}

bool countArg(const Value& v, std::int64_t dflt, std::int64_t& out) {
  if (v.isNil()) {
    out = dflt;
    return true;
  }
  return v.isNumber() && toCount(v.number(), out);
}

}  // namespace detail

Value STR(const Value& n, const Value& nWidth, const Value& nDecimals, CallSite where) {
  calledFrom(where, __func__);
  if (!n.isNumber()) return argumentError("STR", {n, nWidth, nDecimals}, kNotNumber, Value(""));
  std::int64_t width = 0, decimals = 0;
  // Ranges are checked before either value is used; a NIL argument skips its check and keeps 0
  // until the defaults below.
  bool widthOk = nWidth.isNil() || (countArg(nWidth, 0, width) && width >= 0 && width <= 1024);
  bool decOk =
      nDecimals.isNil() || (countArg(nDecimals, 0, decimals) && decimals >= 0 && decimals <= 30);
  if (!widthOk || !decOk) {
    return argumentError("STR", {n, nWidth, nDecimals}, "Width or decimals out of range",
                         Value(""));
  }
  if (nWidth.isNil() && nDecimals.isNil()) return Value(detail::strDefault(n.number()));
  // Only decimals given: the same width rule as strDefault, so STR(3.14159, , 2) is "3.14"
  // right-aligned in 13.
  if (nWidth.isNil()) width = decimals > 0 ? 11 + decimals : 10;
  // A width without decimals asks for a whole number, rounded.
  return Value(detail::strPlain(n.number(), width, static_cast<int>(decimals)));
}

Value INT(const Value& n, CallSite where) {
  calledFrom(where, __func__);
  // Non-numbers allow a substitute; the default result is 0.
  if (!n.isNumber()) return argumentError("INT", {n}, kNotNumber, Value(0), true);
  return Value(std::trunc(n.number()));
}

Value ABS(const Value& n, CallSite where) {
  calledFrom(where, __func__);
  if (!n.isNumber()) return argumentError("ABS", {n}, kNotNumber, Value(0), true);
  return Value(std::fabs(n.number()));
}

Value MAX(const Value& a, const Value& b, CallSite where) {
  calledFrom(where, __func__);
  // On a tie the first argument is returned; dates compare by julian day, and mixed or other types
  // raise an error with default 0.
  if (a.isNumber() && b.isNumber()) return a.number() >= b.number() ? a : b;
  if (a.isDate() && b.isDate()) return a.date().julianDay >= b.date().julianDay ? a : b;
  return argumentError("MAX", {a, b}, "Arguments are not two numbers or two dates", Value(0), true);
}

Value MIN(const Value& a, const Value& b, CallSite where) {
  calledFrom(where, __func__);
  // The same rules as MAX with the comparison reversed, ties again giving `a`.
  if (a.isNumber() && b.isNumber()) return a.number() <= b.number() ? a : b;
  if (a.isDate() && b.isDate()) return a.date().julianDay <= b.date().julianDay ? a : b;
  return argumentError("MIN", {a, b}, "Arguments are not two numbers or two dates", Value(0), true);
}

}  // namespace qv
