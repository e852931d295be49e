// The handler in a process of its own: the text-mode alert answered through standard
// input, and a program-ending error that leaves the log behind.
#include <filesystem>

#include "support.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

class ChildTest : public ErrorsTest {};

// Options in order: Cancel, Exit with LOG file, then Retry when allowed, then Ignore when
// allowed.
TEST_F(ChildTest, TextModeAlertChoices) {
  struct Case {
    const char* name;
    const char* canRetry;
    const char* canDefault;
    const char* input;
    const char* outcome;  // printed by the child; nullptr: it ended with the log
  };
  const Case cases[] = {
      {"four options: Retry", "1", "1", "3\n", "retry"},
      {"four options: Ignore", "1", "1", "4\n", "default"},
      {"four options: Cancel", "1", "1", "1\n", "break"},
      {"four options: Exit", "1", "1", "2\n", nullptr},
      {"three options: Ignore is third", "0", "1", "3\n", "default"},
      {"three options: Retry is third", "1", "0", "3\n", "retry"},
      {"empty line and a wrong word, then Cancel", "1", "1", "\nmaybe\n1\n", "break"},
      {"a label instead of a number", "1", "1", "ignore\n", "default"},
      {"two options: out of range, then end of input", "0", "0", "3\n", nullptr},
      {"end of input at once", "1", "1", "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
    const ChildResult r = runChild({"dialog", c.canRetry, c.canDefault}, c.input, dir_);
    EXPECT_NE(r.out.find("Exit with LOG file"), std::string::npos) << r.out;
    if (c.outcome) {
      EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
      EXPECT_NE(r.out.find(std::string("outcome: ") + c.outcome + "\n"), std::string::npos)
          << r.out;
      EXPECT_FALSE(fs::exists(dir_ / "QVXERROR.LOG"));
    } else {
      EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
      EXPECT_EQ(r.out.find("outcome:"), std::string::npos) << r.out;
      EXPECT_NE(
          readFile(dir_ / "QVXERROR.LOG").find("oError:description  : Cannot open the file\n"),
          std::string::npos);
      // The application window is the text console: the log and the message go to it, not
      // to the standard error output.
      EXPECT_NE(r.out.find("\nCALLSTACK:\n"), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("\nError log was written to the file QVXERROR.LOG"), std::string::npos)
          << r.out;
      EXPECT_EQ(r.err.find("Error log was written"), std::string::npos) << r.err;
    }
  }
}

TEST_F(ChildTest, UnrecoverableErrorEndsWithExitCodeOneAndACompleteLog) {
  const ChildResult r = runChild({"unrecoverable"}, "", dir_);
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_EQ(r.out.find("continued after the error"), std::string::npos);
  EXPECT_NE(r.err.find("Error log was written to the file QVXERROR.LOG"), std::string::npos)
      << r.err;
  const std::string log = readFile(dir_ / "QVXERROR.LOG");
  const std::vector<std::string> lines = splitLines(log);
  ASSERT_GT(lines.size(), 25u) << log;
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], std::string(78, '-'));
  EXPECT_EQ(lines[7], "oError:args         :");
  EXPECT_NE(log.find("\noError:tries        : "), std::string::npos);
  EXPECT_NE(log.find("\nCALLSTACK:\n" + std::string(78, '-') + "\nCalled from ChildMain("),
            std::string::npos)
      << log;
  EXPECT_EQ(log.back(), '\n');
}

// Files limited in size stand in for a full disk: every write past the limit fails with
// the system's EFBIG. Nothing whole on disk leaves no file; a few whole lines are kept with
// a last line that says where the log was cut. Either way the user reads why, and the
// whole report reaches the standard error output.
TEST_F(ChildTest, ALogThatCannotBeWrittenWholeSaysWhyAndTheReportGoesToStandardError) {
  const std::string why = qv::DOSERRORMESSAGE(EFBIG);
  struct Case {
    const char* limit;
    bool fileLeft;
  };
  for (const Case& c : {Case{"0", false}, Case{"300", true}}) {
    SCOPED_TRACE(std::string("limit ") + c.limit);
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
    const ChildResult r = runChild({"fsize", c.limit}, "", dir_);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_EQ(r.out.find("continued after the error"), std::string::npos);
    EXPECT_EQ(r.err.find("errors keep occurring"), std::string::npos) << r.err;

    // "\n\r", the message, then the report line by line.
    const std::size_t start = r.err.find("\n\r");
    ASSERT_NE(start, std::string::npos) << r.err;
    std::vector<std::string> told = splitLines(r.err.substr(start + 2));
    ASSERT_GT(told.size(), 20u) << r.err;
    const std::string message = told[0];
    // The report is the log's text: from its empty first line to the empty last one.
    const std::vector<std::string> report(told.begin() + 1, told.end() - 1);
    EXPECT_EQ(report[0], "");
    EXPECT_EQ(report[1], std::string(78, '-'));
    EXPECT_EQ(report[7], "oError:args         :");
    EXPECT_EQ(report[report.size() - 2].rfind("Called from ChildMain(", 0), 0u) << r.err;
    EXPECT_EQ(report.back(), "");

    if (!c.fileLeft) {
      EXPECT_EQ(message, "The error log could not be written to the file QVXERROR.LOG: " + why);
      EXPECT_FALSE(fs::exists(dir_ / "QVXERROR.LOG"));
      continue;
    }
    const std::string prefix = "The error log in the file QVXERROR.LOG was cut short after line ";
    ASSERT_EQ(message.rfind(prefix, 0), 0u) << message;
    const std::size_t whole = std::stoul(message.substr(prefix.size()));
    EXPECT_EQ(message.substr(message.find(':')), ": " + why);
    const std::string log = readFile(dir_ / "QVXERROR.LOG");
    EXPECT_LE(log.size(), 300u);
    const std::vector<std::string> lines = splitLines(log);
    ASSERT_EQ(lines.size(), whole + 3)
        << log;  // the empty first line, the whole ones, the mark, ""
    ASSERT_GT(whole, 1u) << log;
    for (std::size_t i = 0; i <= whole; ++i) EXPECT_EQ(lines[i], report[i]) << i;
    EXPECT_EQ(lines[whole + 1], "*** The error log was cut short here: " + why + " ***");
    EXPECT_EQ(lines[whole + 2], "");
  }
}

}  // namespace
}  // namespace qv::test
