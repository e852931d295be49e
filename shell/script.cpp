/*
 * Reads and parses the text scripts that ScriptRunner replays. readScript loads a file, or
 * standard input for "-", within a byte limit. parseScript turns each non-blank line into one
 * ScriptCommand, or reports the first bad line. shownText escapes control bytes so that names can
 * be printed in messages. builtInTour writes the tour that runs when there is no display as script
 * text and parses it with parseScript, so the tour is checked like any other script.
 */
#include "shell/script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <sstream>

namespace qv {

namespace {

// Splits on any run of whitespace: "move  1\t2" gives {"move","1","2"}.
std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// from_chars takes the whole word or nothing: "12x", "+3", " 3" and values beyond int fail, as do
// values outside lo..hi. On failure out is left untouched.
bool toInt(const std::string& s, int& out, int lo, int hi) {
  int v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi) return false;
  out = v;
  return true;
}

// Coordinates far outside any window are allowed (a pointer can leave the window), but
// kept within a range that cannot overflow device arithmetic.
constexpr int kCoordLimit = 100000;

}  // namespace

// Either every command or none: the first bad line clears the list and sets errorLine, counted
// from 1. An errorLine of 0 means the script parsed.
ScriptParse parseScript(const std::string& text) {
  ScriptParse result;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    // A '#' anywhere starts a comment, also inside a word: "shot a#b.png" becomes "shot a".
    if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    const auto w = words(raw);
    if (w.empty()) continue;
    ScriptCommand c;
    c.line = lineNo;
    const std::string& verb = w[0];
    auto fail = [&](const std::string& why) {
      result.errorLine = lineNo;
      result.error = why;
      result.commands.clear();
      return result;
    };
    // Needs exactly a verb and two integers within ±kCoordLimit: "move 10 20" passes, while "move
    // 10" and "move 10 20 30" fail.
    auto point = [&](ScriptCommand::Kind k) -> bool {
      c.kind = k;
      return w.size() == 3 && toInt(w[1], c.x, -kCoordLimit, kCoordLimit) &&
             toInt(w[2], c.y, -kCoordLimit, kCoordLimit);
    };
    if (verb == "move") {
      if (!point(ScriptCommand::Kind::Move)) return fail("move takes two whole numbers X Y");
    } else if (verb == "click") {
      if (!point(ScriptCommand::Kind::Click)) return fail("click takes two whole numbers X Y");
    } else if (verb == "down" || verb == "up" || verb == "focusout" || verb == "close") {
      if (w.size() != 1) return fail(verb + " takes no arguments");
      c.kind = verb == "down"       ? ScriptCommand::Kind::Down
               : verb == "up"       ? ScriptCommand::Kind::Up
               : verb == "focusout" ? ScriptCommand::Kind::FocusOut
                                    : ScriptCommand::Kind::Close;
    } else if (verb == "answer") {
      c.kind = ScriptCommand::Kind::Answer;
      // Only codes 0 to 7 are accepted; the runner hands the code to the box responder as the
      // box's result.
      if (w.size() != 2 || !toInt(w[1], c.code, 0, 7))
        return fail("answer takes a result code from 0 to 7");
    } else if (verb == "capture") {
      c.kind = ScriptCommand::Kind::Capture;
      if (w.size() != 2 || (w[1] != "refuse" && w[1] != "grant"))
        return fail("capture takes \"refuse\" or \"grant\"");
      // grant becomes 1 and refuse becomes 0.
      c.code = w[1] == "grant" ? 1 : 0;
    } else if (verb == "shot") {
      c.kind = ScriptCommand::Kind::Shot;
      if (w.size() != 2) return fail("shot takes one file name");
      // The file name is a single word, so it cannot hold spaces.
      c.file = w[1];
    } else {
      return fail("unknown command \"" + shownText(verb) + "\"");
    }
    result.commands.push_back(c);
  }
  return result;
}

// Bytes below 0x20, 0x7f and backslash become \xHH (a tab gives "\x09", a backslash "\x5c").
// Escaping the backslash keeps a literal "\x" in the text apart from an escape. Other bytes,
// including UTF-8 sequences, pass through unchanged.
std::string shownText(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  auto escaped = [&](unsigned char c) {
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // At the end of the text next is 0, so a lone trailing 0xc2 is copied as it stands.
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (c < 0x20 || c == 0x7f || c == '\\') {
      escaped(c);
    } else if (c == 0xc2 && next >= 0x80 && next <= 0x9f) {
      // U+0080 to U+009F: terminals take these as control codes too.
      escaped(c);
      escaped(next);
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// On failure, why says what went wrong and text is left empty. Standard input is read but never
// closed.
bool readScript(const std::string& path, std::string& text, std::string& why, std::size_t limit) {
  text.clear();
  if (path.empty()) {
    why = "no file name was given";
    return false;
  }
  int fd = STDIN_FILENO;
  if (path != "-") {
    // Without blocking: opening a FIFO would otherwise wait for a writer.
    do {
      fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      why = std::strerror(errno);
      return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      // When fstat fails, st stays zeroed and the message is the not-a-regular-file one.
      why = S_ISDIR(st.st_mode) ? "it is a folder, not a file" : "it is not a regular file";
      ::close(fd);
      return false;
    }
    // The size check at open only rejects a file that is already too big; the read loop below
    // still enforces the limit.
    if (static_cast<unsigned long long>(st.st_size) > limit) {
      why = "it holds more than " + std::to_string(limit) + " bytes";
      ::close(fd);
      return false;
    }
    // Back to ordinary reads.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  // The file may have grown since: read no more than one byte past the limit.
  char buf[65536];
  bool ok = true;
  for (;;) {
    // Example: with a limit of 100 and 60 bytes read, want is 41. Reading all 41 gives 101 bytes,
    // which is more than the limit, so the loop stops with an error.
    const std::size_t want = std::min(sizeof buf, limit + 1 - text.size());
    const ssize_t n = ::read(fd, buf, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::strerror(errno);
      ok = false;
      break;
    }
    // A read of 0 bytes is end of file and ends the loop with success.
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    if (text.size() > limit) {
      why = "it holds more than " + std::to_string(limit) + " bytes";
      ok = false;
      break;
    }
  }
  if (fd != STDIN_FILENO) ::close(fd);
  if (!ok) text.clear();
  return ok;
}

std::vector<ScriptCommand> builtInTour(const std::string& dir) {
  // The gallery's layout, in screenshot pixels of the 800 x 600 client area.
  const std::string tour = "shot " + dir +
                           "/tour-1-start.png\n"
                           "move 360 340\n"  // over "Active Text"
                           "shot " +
                           dir +
                           "/tour-2-hover.png\n"
                           "move 250 380\n"  // onto the "Color" button
                           "down\n"
                           "shot " +
                           dir +
                           "/tour-3-pressed.png\n"
                           "up\n"
                           "click 250 380\n"
                           "click 250 380\n"
                           "move 700 550\n"
                           "shot " +
                           dir +
                           "/tour-4-three-steps.png\n"
                           "click 360 340\n"  // "Active Text" opens its box
                           "shot " +
                           dir +
                           "/tour-5-after-box.png\n"
                           "close\n";
  // Each command keeps its line number within this text.
  return parseScript(tour).commands;
}

}  // namespace qv
