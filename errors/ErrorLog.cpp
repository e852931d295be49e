// ErrorLog: everything the error object holds, the program's versions and the call stack,
// written to "QVXERROR.LOG" (or the first fallback name that can be opened).
#include <string>
#include <vector>

#include "errors/ErrorSys.h"
#include "platform/gui/boxes.h"
#include "platform/runtime/error.h"
#include "platform/runtime/runtime.h"

namespace qv {
namespace {

constexpr int kLastCounter = 999;
const char* const kWrittenTo = "Error log was written to the file ";
const char* const kUnableToOpen = "Unable to open error log file";

// A label of 21 characters, colon included, so that every value starts in column 23.
std::string label(const std::string& name) {
  std::string s = name;
  if (s.size() < 20) s.append(20 - s.size(), ' ');
  return s + ":";
}

// One line of the log: its values go out with QOUT, then those of `tail` with QQOUT on
// the same line.
struct LogLine {
  std::vector<Value> head;
  std::vector<Value> tail;
};

// A line's text as the line output writes it: values separated by one blank, texts as
// they are, other values in their display form.
std::string textOf(const LogLine& line) {
  auto joined = [](const std::vector<Value>& values) {
    std::string s;
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i) s += ' ';
      s += values[i].isText() ? values[i].text() : displayForm(values[i]);
    }
    return s;
  };
  return joined(line.head) + joined(line.tail);
}

void addArgs(std::vector<LogLine>& out, const Value& args) {
  if (VALTYPE(args) != "A") {
    out.push_back({{SPACE(10), "-> NIL"}, {}});
    return;
  }
  for (std::size_t i = 1; i <= args.length(); ++i) {
    const Value x = args.element(i);
    const std::string t = VALTYPE(x);
    if (t == "O") {
      out.push_back({{SPACE(9), "-> VALTYPE:", t}, {" CLASS:", x.object()->className()}});
    } else {
      out.push_back({{SPACE(9), "-> VALTYPE:", t}, {" VALUE:", VAR2CHAR(x)}});
    }
  }
}

// The log, line by line, from the separator after the empty first line to the empty
// output that ends the last line. The call stack lists levels from `firstLevel` on,
// counted from the routine that writes the log.
std::vector<LogLine> logLines(const Error& e, int firstLevel) {
  const Value separator = REPLICATE("-", 78);
  std::vector<LogLine> out = {
      {{separator}, {}},
      {{"ERROR LOG of \"" + APPNAME(true) + "\" Date:", DATE(), TIME()}, {}},
      {{}, {}},
      {{label("Quorvex version"), VERSION() + "." + VERSION(3)}, {}},
      {{label("Operating system"), OS()}, {}},
      {{separator}, {}},
      {{label("oError:args")}, {}},
  };
  addArgs(out, e.args);
  const std::vector<LogLine> members = {
      {{label("oError:canDefault"), e.canDefault}, {}},
      {{label("oError:canRetry"), e.canRetry}, {}},
      {{label("oError:canSubstitute"), e.canSubstitute}, {}},
      {{label("oError:cargo"), e.cargo}, {}},
      {{label("oError:description"), e.description}, {}},
      {{label("oError:filename"), e.fileName}, {}},
      {{label("oError:genCode"), e.genCode}, {}},
      {{label("oError:operation"), e.operation}, {}},
      {{label("oError:osCode"), e.osCode}, {}},
      {{label("oError:severity"), e.severity}, {}},
      {{label("oError:subCode"), e.subCode}, {}},
      {{label("oError:subSystem"), e.subSystem}, {}},
      {{label("oError:thread"), e.thread}, {}},
      {{label("oError:tries"), e.tries}, {}},
      {{separator}, {}},
      {{"CALLSTACK:"}, {}},
      {{separator}, {}},
  };
  out.insert(out.end(), members.begin(), members.end());
  // PROCNAME counts from the innermost level, which is the writer's own.
  for (int n = firstLevel; !PROCNAME(n).empty(); ++n) {
    out.push_back(
        {{"Called from", TRIM(PROCNAME(n)).text() + "(" + LTRIM(STR(PROCLINE(n))).text() + ")"},
         {}});
  }
  out.push_back({{}, {}});
  return out;
}

// The failure an error object describes, in the system's words where it has them.
std::string whyOf(const Value& v) {
  auto error = v.as<Error>();
  if (!error) return "unknown error";
  if (error->osCode != 0) return DOSERRORMESSAGE(static_cast<int>(error->osCode));
  return error->description.isText() ? error->description.text() : "unknown error";
}

// Settings 23, 17, 19 and 18 saved in this order, 21 saved while set to false; put back
// in the order 23, 17, 19, 18, 21.
class OutputSettings {
 public:
  OutputSettings()
      : s23_(SET(setting::kPrinter)),
        s17_(SET(setting::kConsole)),
        s19_(SET(setting::kAlternateFile)),
        s18_(SET(setting::kAlternate)),
        s21_(SET(setting::kExtra, false)) {}
  void restore() const {
    SET(setting::kPrinter, s23_);
    SET(setting::kConsole, s17_);
    SET(setting::kAlternateFile, s19_);
    SET(setting::kAlternate, s18_);
    SET(setting::kExtra, s21_);
  }

 private:
  Value s23_, s17_, s19_, s18_, s21_;
};

// Steps 1 and 3 to 11 of ErrorLog: the output redirected to the first name that can be
// opened, the lines written, the file closed. The callback that breaks out stays in force
// while the lines are written, so that a failing write ends the writing here instead of
// coming back to the handler, which could only fail the same way again.
LogOutcome writeLog(const Error& e, int firstLevel) {
  LogOutcome log;
  // The callback that only breaks must not outlive this call: an error after it would
  // break into some unrelated protected block instead of reaching the handler.
  const ScopedErrorBlock breakOut(Value::callback([](std::vector<Value>& a) -> Value {
    QV_CALLBACK("break callback of ErrorLog");
    BREAK(a.empty() ? Value() : a[0]);
  }));

  SET(setting::kPrinter, "OFF");
  SET(setting::kConsole, "ON");
  const ObjectPtr appWindow = SETAPPWINDOW();
  const ObjectPtr console = ROOTCRT();
  if (!appWindow || !console || !appWindow->IsDerivedFrom(console->className())) {
    SET(setting::kConsole, "OFF");
  }

  std::string ext = "LOG";
  for (int counter = 0;;) {
    const std::string fileName = "QVXERROR." + ext;
    // The platform never opens the alternate file through a symbolic link, so a planted
    // link is just a name that cannot be opened.
    Value failure;
    const bool opened = protectedBlock(
        [&] {
          SET(setting::kAlternateFile, fileName, false);
          SET(setting::kAlternate, "ON");
        },
        [&](const Value& v) { failure = v; });
    if (counter == 0) {
      log.fileName = fileName;
      if (!opened) log.why = whyOf(failure);
    }
    if (opened) {
      log.fileName = fileName;
      break;
    }
    ++counter;
    ext = PADL(counter, 3, "0").text();
    if (counter > kLastCounter) {
      log.kind = LogOutcome::Kind::NotOpened;
      for (const LogLine& line : logLines(e, firstLevel)) log.lines.push_back(textOf(line));
      log.lines.insert(log.lines.begin(), "");
      return log;
    }
  }

  // Writes `lines` and answers how many of them are whole in the file; the callback that
  // breaks out ends the writing at the first failure, whose cause it keeps.
  std::string lastFailure;
  auto writeLines = [&](const std::vector<LogLine>& all) {
    std::size_t whole = 0;
    protectedBlock(
        [&] {
          for (const LogLine& line : all) {
            QOUT(line.head);
            if (!line.tail.empty()) QQOUT(line.tail);
            ++whole;
          }
        },
        [&](const Value& v) { lastFailure = whyOf(v); });
    return whole;
  };
  const std::vector<LogLine> lines = logLines(e, firstLevel);
  log.lines.push_back("");
  for (const LogLine& line : lines) log.lines.push_back(textOf(line));
  const std::size_t done = writeLines(lines);
  // Closing the file flushes it: the log is complete on disk before the user hears of it.
  SET(setting::kAlternateFile, "");
  SET(setting::kAlternate, "OFF");
  if (done == lines.size()) return log;

  log.why = lastFailure;
  if (done == 0) {
    // Not one whole line: no file is better than an empty or torn one.
    FERASE(log.fileName);
    log.kind = LogOutcome::Kind::NotWritten;
    return log;
  }
  // The whole lines took this many bytes, and so much room there was. The file is
  // written anew with as many of them as leave room for a last line that says where the
  // log was cut, and that line.
  log.kind = LogOutcome::Kind::CutShort;
  log.wholeLines = static_cast<int>(done);
  const std::string marker = "*** The error log was cut short here: " + log.why + " ***";
  std::size_t room = 0;
  for (std::size_t i = 0; i < done; ++i) room += 1 + log.lines[i + 1].size();
  std::size_t keep = done;
  auto bytesOf = [&](std::size_t n) {
    std::size_t b = 1 + marker.size() + 1;  // the marker line and the break that ends it
    for (std::size_t i = 0; i < n; ++i) b += 1 + log.lines[i + 1].size();
    return b;
  };
  while (keep > 0 && bytesOf(keep) > room) --keep;
  if (keep == 0) return log;  // not even the marker fits: the whole lines stay as they are

  std::vector<LogLine> cutLog(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(keep));
  cutLog.push_back({{marker}, {}});
  cutLog.push_back({{}, {}});
  // The console has seen the lines already.
  SET(setting::kConsole, "OFF");
  const bool reopened = protectedBlock([&] {
    SET(setting::kAlternateFile, log.fileName, false);
    SET(setting::kAlternate, "ON");
  });
  const std::size_t rewritten = reopened ? writeLines(cutLog) : 0;
  SET(setting::kAlternateFile, "");
  SET(setting::kAlternate, "OFF");
  log.wholeLines = static_cast<int>(rewritten == cutLog.size() ? keep : std::min(rewritten, keep));
  return log;
}

std::string joinedLines(const std::vector<std::string>& lines, const std::string& separator) {
  std::string s;
  for (std::size_t i = 0; i < lines.size(); ++i) s += (i ? separator : "") + lines[i];
  return s;
}

// The report for a user whose log could not be written: in a box the error text and the
// call stack, on the standard error output the whole log.
std::string boxReport(const ErrorPtr& oError, const LogOutcome& log) {
  std::string s = ErrorMessage(oError);
  for (const std::string& line : log.lines) {
    if (line.rfind("Called from ", 0) == 0) s += ";" + line;
  }
  return s;
}

// Step 12, and the failures: the user hears what became of the log.
void tellUser(const ErrorPtr& oError, const LogOutcome& log) {
  const std::string m = logOutcomeText(log, kWrittenTo);
  if (APPTYPE() != kAppTypeGui) {
    TONE(660, 5);
    QOUT({m});
    if (log.kind == LogOutcome::Kind::Written) {
      if (!SET(setting::kConsole).logical()) OUTERR(CHR(10).text() + CHR(13).text() + m);
    } else {
      OUTERR(CHR(10).text() + CHR(13).text() + m + "\n" + joinedLines(log.lines, "\n") + "\n");
    }
  } else if (log.kind == LogOutcome::Kind::Written) {
    MSGBOX(m);
  } else {
    // A log that is missing or cut short is also said in one line on the standard error
    // output, which outlasts the box (and is all that is left when nobody sees the box).
    OUTERR(m + "\n");
    MSGBOX(m + ";;" + boxReport(oError, log));
  }
}

}  // namespace

std::string logOutcomeText(const LogOutcome& log, const std::string& written) {
  switch (log.kind) {
    case LogOutcome::Kind::Written:
      return written + log.fileName;
    case LogOutcome::Kind::NotOpened:
      return std::string(kUnableToOpen) +
             (log.why.empty() ? "" : ": " + log.fileName + ": " + log.why);
    case LogOutcome::Kind::NotWritten:
      return "The error log could not be written to the file " + log.fileName + ": " + log.why;
    case LogOutcome::Kind::CutShort:
      return "The error log in the file " + log.fileName + " was cut short after line " +
             std::to_string(log.wholeLines) + ": " + log.why;
  }
  return {};
}

LogOutcome writeErrorLog(const ErrorPtr& oError, int firstLevel) {
  static const Error kNoError;
  const OutputSettings saved;
  LogOutcome log = writeLog(oError ? *oError : kNoError, firstLevel);
  saved.restore();
  return log;
}

Value ErrorLog(const ErrorPtr& oError, int nStackStart, CallSite where) {
  QV_ROUTINE(ErrorLog, where);
  // Without an error object there is still a log to write: the program is ending.
  static const Error kNoError;
  const OutputSettings saved;
  const LogOutcome log = writeLog(oError ? *oError : kNoError, nStackStart + 1);
  tellUser(oError, log);
  if (log.kind == LogOutcome::Kind::NotOpened) {
    // The settings are not put back on this path: the program ends.
    finalErrorLevel(1);
    _QUIT();
  }
  saved.restore();
  return {};
}

}  // namespace qv
