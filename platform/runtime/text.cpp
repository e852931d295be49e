// The value and text functions. Texts are byte strings, as the platform's texts always
// were: lengths and widths count bytes, embedded NULs are ordinary characters and nothing
// here decodes UTF-8, so malformed sequences pass through untouched.
#include <unordered_set>

#include "platform/runtime/internal.h"
#include "platform/runtime/runtime.h"

namespace qv {

using detail::argumentError;
using detail::countArg;
using detail::kMaxText;
using detail::trimmedNumber;

namespace {

// Messages passed to argumentError, each with the default result the failing function returns.
const char* const kNotText = "Argument is not a character value";
const char* const kNotNumber = "Argument is not numeric";
const char* const kTooLong = "Result exceeds the maximum text length";

// Declared ahead because appendVar and appendArray call each other for nested arrays.
void appendVar(std::string& out, const Value& v, bool quoteText,
               std::unordered_set<const Array*>& path);

// path holds only the arrays open on the current recursion chain: each is erased again on the way
// out, so one array shown twice side by side is written in full both times, and only a real cycle
// or nesting 32 deep prints "{...}". A null array pointer prints "{}".
void appendArray(std::string& out, const ArrayPtr& a, std::unordered_set<const Array*>& path) {
  if (!a) {
    out += "{}";
    return;
  }
  // An array that contains itself is shown as "{...}" where it comes round again.
  if (path.count(a.get()) || path.size() >= 32) {
    out += "{...}";
    return;
  }
  path.insert(a.get());
  out += '{';
  for (std::size_t i = 0; i < a->size(); ++i) {
    // Checked before each element, so the text may pass kMaxText by one element's worth plus "..."
    // before the remaining elements are dropped.
    if (out.size() > kMaxText) {
      out += "...";
      break;
    }
    if (i) out += ", ";
    appendVar(out, (*a)[i], true, path);
  }
  out += '}';
  path.erase(a.get());
}

void appendVar(std::string& out, const Value& v, bool quoteText,
               std::unordered_set<const Array*>& path) {
  switch (v.typeCode()) {
    case 'N':
      out += trimmedNumber(v.number());
      return;
    case 'C':
      if (quoteText) {
        out += '"';
        // A text inside an array is quoted and cut to kMaxText bytes; only a top-level text
        // (quoteText false) is appended whole.
        out.append(v.text(), 0, std::min(v.text().size(), kMaxText));
        out += '"';
      } else {
        out += v.text();
      }
      return;
    case 'A':
      appendArray(out, v.array(), path);
      return;
    default:
      // Logicals, dates, objects, blocks and NIL use displayForm, cut to kMaxText bytes.
      out += displayForm(v).substr(0, kMaxText);
      return;
  }
}

}  // namespace

std::string VALTYPE(const Value& v, CallSite where) {
  calledFrom(where, __func__);
  return std::string(1, v.typeCode());
}

// A text counts as empty when it holds only spaces, tabs, CRs and LFs: "" and " \t" are empty, but
// a text holding a NUL byte is not. A date is empty only when its julianDay is 0. Objects, blocks
// and any other type code are never empty.
bool EMPTY(const Value& v, CallSite where) {
  calledFrom(where, __func__);
  switch (v.typeCode()) {
    case 'U':
      return true;
    case 'N':
      return v.number() == 0;
    case 'C':
      for (char c : v.text())
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
      return true;
    case 'L':
      return !v.logical();
    case 'D':
      return v.date().julianDay == 0;
    case 'A':
      return v.length() == 0;
    default:
      return false;
  }
}

Value LEN(const Value& v, CallSite where) {
  calledFrom(where, __func__);
  // Text length counts bytes; array length counts elements.
  if (v.isText() || v.isArray()) return Value(v.length());
  return argumentError("LEN", {v}, "Argument is neither text nor array", Value(0), true);
}

Value LTRIM(const Value& s, CallSite where) {
  calledFrom(where, __func__);
  if (!s.isText()) return argumentError("LTRIM", {s}, kNotText, Value(""));
  const std::string& t = s.text();
  std::size_t i = 0;
  while (i < t.size() && detail::isBlank(t[i])) ++i;
  return Value(t.substr(i));
}

Value RTRIM(const Value& s, CallSite where) {
  calledFrom(where, __func__);
  if (!s.isText()) return argumentError("RTRIM", {s}, kNotText, Value(""));
  const std::string& t = s.text();
  std::size_t n = t.size();
  while (n > 0 && detail::isBlank(t[n - 1])) --n;
  return Value(t.substr(0, n));
}

Value TRIM(const Value& s, CallSite where) {
  calledFrom(where, __func__);
  if (!s.isText()) return argumentError("TRIM", {s}, kNotText, Value(""));
  // Only trailing blanks go, after the same type check RTRIM makes: "  ab  " becomes "  ab".
  return RTRIM(s);
}

// Non-text values are turned into text first: numbers through trimmedNumber, dates through
// formatDate, logicals as "T" or "F", and NIL as empty text.
Value PADL(const Value& v, const Value& nLength, const Value& cFill, CallSite where) {
  calledFrom(where, __func__);
  std::string text;
  switch (v.typeCode()) {
    case 'C':
      text = v.text();
      break;
    case 'N':
      text = trimmedNumber(v.number());
      break;
    case 'D':
      text = formatDate(v.date());
      break;
    case 'L':
      text = v.logical() ? "T" : "F";
      break;
    case 'U':
      break;
    default:
      return argumentError("PADL", {v, nLength, cFill}, "Argument cannot be padded", Value(""));
  }
  std::int64_t len = 0;
  // A NIL length is refused here even when countArg accepts it.
  if (!countArg(nLength, 0, len) || nLength.isNil())
    return argumentError("PADL", {v, nLength, cFill}, kNotNumber, Value(""));
  if (!cFill.isNil() && !cFill.isText())
    return argumentError("PADL", {v, nLength, cFill}, kNotText, Value(""));
  // A length of zero or less gives empty text. With PADL("abc", 5, "*") the result is "**abc";
  // PADL("abcdef", 3) keeps "abc". Only the first byte of the fill text is used, and empty fill
  // text pads with spaces.
  if (len <= 0) return Value("");
  if (static_cast<std::uint64_t>(len) > kMaxText)
    return argumentError("PADL", {v, nLength, cFill}, kTooLong, Value(""));
  std::size_t n = static_cast<std::size_t>(len);
  char fill = cFill.isText() && !cFill.text().empty() ? cFill.text()[0] : ' ';
  // Too long a text keeps its left part.
  if (text.size() >= n) return Value(text.substr(0, n));
  return Value(std::string(n - text.size(), fill) + text);
}

Value REPLICATE(const Value& s, const Value& nCount, CallSite where) {
  calledFrom(where, __func__);
  std::int64_t count = 0;
  if (!s.isText()) return argumentError("REPLICATE", {s, nCount}, kNotText, Value(""));
  if (nCount.isNil() || !countArg(nCount, 0, count))
    return argumentError("REPLICATE", {s, nCount}, kNotNumber, Value(""));
  const std::string& t = s.text();
  if (count <= 0 || t.empty()) return Value("");
  // Dividing instead of multiplying keeps count * size from overflowing: for whole numbers, count
  // > kMaxText / size exactly when count * size > kMaxText.
  if (static_cast<std::uint64_t>(count) > kMaxText / t.size())
    return argumentError("REPLICATE", {s, nCount}, kTooLong, Value(""));
  std::string out;
  out.reserve(t.size() * static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) out += t;
  return Value(std::move(out));
}

Value SPACE(const Value& nCount, CallSite where) {
  calledFrom(where, __func__);
  std::int64_t count = 0;
  if (nCount.isNil() || !countArg(nCount, 0, count))
    return argumentError("SPACE", {nCount}, kNotNumber, Value(""));
  if (count <= 0) return Value("");
  if (static_cast<std::uint64_t>(count) > kMaxText)
    return argumentError("SPACE", {nCount}, kTooLong, Value(""));
  return Value(std::string(static_cast<std::size_t>(count), ' '));
}

Value STRTRAN(const Value& s, const Value& cSearch, const Value& cReplace, CallSite where) {
  calledFrom(where, __func__);
  if (!s.isText() || !cSearch.isText() || !(cReplace.isText() || cReplace.isNil()))
    return argumentError("STRTRAN", {s, cSearch, cReplace}, kNotText, Value(""));
  const std::string& t = s.text();
  const std::string& from = cSearch.text();
  const std::string& to = cReplace.text();
  // Empty search text gives back the original value, since find would otherwise keep matching at
  // the same position.
  if (from.empty()) return s;
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    // Matches are replaced left to right without overlap, the scan resuming after each match:
    // STRTRAN("aaa", "aa", "b") finds "aa" at 0 and resumes at 2, giving "ba".
    std::size_t hit = t.find(from, pos);
    std::size_t end = hit == std::string::npos ? t.size() : hit;
    out.append(t, pos, end - pos);
    if (hit == std::string::npos) break;
    out += to;
    if (out.size() > kMaxText)
      return argumentError("STRTRAN", {s, cSearch, cReplace}, kTooLong, Value(""));
    pos = hit + from.size();
  }
  return Value(std::move(out));
}

Value CHR(const Value& nCode, CallSite where) {
  calledFrom(where, __func__);
  std::int64_t code = 0;
  // The double modulo keeps negative codes in range: CHR(-1) computes ((-1 % 256) + 256) % 256 =
  // 255.
  if (nCode.isNil() || !countArg(nCode, 0, code))
    return argumentError("CHR", {nCode}, kNotNumber, Value(""));
  // Codes wrap round the 256 characters, so CHR(256) is CHR(0).
  return Value(
      std::string(1, static_cast<char>(static_cast<unsigned char>(((code % 256) + 256) % 256))));
}

Value LEFT(const Value& s, const Value& nCount, CallSite where) {
  calledFrom(where, __func__);
  std::int64_t count = 0;
  if (!s.isText()) return argumentError("LEFT", {s, nCount}, kNotText, Value(""));
  if (nCount.isNil() || !countArg(nCount, 0, count))
    return argumentError("LEFT", {s, nCount}, kNotNumber, Value(""));
  // A count past the text's end returns the whole text: LEFT("ab", 5) is "ab".
  if (count <= 0) return Value("");
  return Value(s.text().substr(0, static_cast<std::size_t>(std::min<std::int64_t>(
                                      count, static_cast<std::int64_t>(s.text().size())))));
}

std::string VAR2CHAR(const Value& v, CallSite where) {
  calledFrom(where, __func__);
  // Texts inside arrays come out quoted and nested arrays in braces, so {1, "a"} is shown with its
  // element text in quotes.
  if (v.isNumber()) return trimmedNumber(v.number());
  std::string out;
  std::unordered_set<const Array*> path;
  appendVar(out, v, false, path);
  return out;
}

// Numbers go through strDefault, not the trimmedNumber that VAR2CHAR uses. An array is never
// expanded, and an object value holding a null pointer shows as "NIL". Any type code not listed
// gives empty text.
std::string displayForm(const Value& v, CallSite where) {
  calledFrom(where, __func__);
  switch (v.typeCode()) {
    case 'U':
      return "NIL";
    case 'N':
      return detail::strDefault(v.number());
    case 'C':
      return v.text();
    case 'L':
      return v.logical() ? ".T." : ".F.";
    case 'D':
      return formatDate(v.date());
    case 'A':
      return "{...}";
    case 'O':
      return v.object() ? "<" + v.object()->className() + " object>" : "NIL";
    case 'B':
      return "{||...}";
  }
  return "";
}

}  // namespace qv
