// The date functions: day numbers from calendar dates and back, dates as SET(4) formats them,
// today's date and the time of day.
#include <cstdio>
#include <ctime>

#include "platform/runtime/internal.h"
#include "platform/runtime/runtime.h"

namespace qv {

namespace {

bool civilFromJulian(std::int64_t jd, int& y, int& m, int& d) {
  // 1 January 4713 BC up to 31 December 9999; other day numbers are not dates.
  if (jd < 1 || jd > 5373484) return false;
  std::int64_t a = jd + 32044;
  std::int64_t b = (4 * a + 3) / 146097;
  std::int64_t c = a - 146097 * b / 4;
  std::int64_t dd = (4 * c + 3) / 1461;
  std::int64_t e = c - 1461 * dd / 4;
  std::int64_t mm = (5 * e + 2) / 153;
  d = static_cast<int>(e - (153 * mm + 2) / 5 + 1);
  m = static_cast<int>(mm + 3 - 12 * (mm / 10));
  y = static_cast<int>(100 * b + dd - 4800 + mm / 10);
  return true;
}

std::string twoDigits(int v) {
  v = ((v % 100) + 100) % 100;
  return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10);
}

bool startsWithCi(const std::string& s, std::size_t i, const char* token) {
  for (std::size_t k = 0; token[k]; ++k) {
    if (i + k >= s.size()) return false;
    char c = s[i + k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != token[k]) return false;
  }
  return true;
}

}  // namespace

Date dateFromCivil(int year, int month, int day) {
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < -4712 || year > 9999) return Date{};
  std::int64_t a = (14 - month) / 12;
  std::int64_t y = static_cast<std::int64_t>(year) + 4800 - a;
  std::int64_t m = month + 12 * a - 3;
  std::int64_t jd = day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
  int cy, cm, cd;
  // Reject days a month does not have (30 February) instead of rolling them over.
  if (!civilFromJulian(jd, cy, cm, cd) || cy != year || cm != month || cd != day) return Date{};
  return Date{jd};
}

std::string formatDate(const Date& d, CallSite where) {
  calledFrom(where, __func__);
  Value fmtValue = SET(setting::kDateFormat);
  std::string fmt = fmtValue.isText() ? fmtValue.text() : "mm/dd/yy";
  int y = 0, m = 0, day = 0;
  // The empty date (and a day number that is no date) shows blanks in the digit places.
  bool valid = civilFromJulian(d.julianDay, y, m, day);
  std::string out;
  for (std::size_t i = 0; i < fmt.size();) {
    if (startsWithCi(fmt, i, "yyyy")) {
      if (valid) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d", y);
        out += buf;
      } else {
        out += "    ";
      }
      i += 4;
    } else if (startsWithCi(fmt, i, "yy")) {
      out += valid ? twoDigits(y) : "  ";
      i += 2;
    } else if (startsWithCi(fmt, i, "mm")) {
      out += valid ? twoDigits(m) : "  ";
      i += 2;
    } else if (startsWithCi(fmt, i, "dd")) {
      out += valid ? twoDigits(day) : "  ";
      i += 2;
    } else {
      out += fmt[i++];
    }
  }
  return out;
}

Value DATE(CallSite where) {
  calledFrom(where, __func__);
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return Value(dateFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday));
}

std::string TIME(CallSite where) {
  calledFrom(where, __func__);
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return buf;
}

}  // namespace qv
