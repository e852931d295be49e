// The program off the common path, run as a process of its own: a closed standard output,
// a file-size limit, scripts that are not files or too large, test hooks given wrongly,
// screenshots that cannot be written, a very deep working folder and an empty font
// configuration. Every failure is said and ends with a non-zero exit code; the error log is
// never lost.
#include <cairo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/pixels.h"
#include "tests/support/temp_dir.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// The program in `dir`, ended after a minute.
ChildOutcome runGallery(const fs::path& dir, ChildLaunch launch) {
  launch.program = QV_GALLERY_PROGRAM;
  launch.dir = dir;
  return runChild(launch);
}

class Failures : public ::testing::Test {
 protected:
  void SetUp() override { work_.copyIn(fs::path(QV_SAMPLE_DIR) / "Files.bmp"); }
  void write(const std::string& name, const std::string& text) { work_.write(name, text); }
  TempDir work_{"gallery-failures"};
  const fs::path& dir_ = work_.path();
};

const char* const kFault = "ShadowButton:Paint/GRABOX";

// Cancel in the error dialog, then Yes to "Exit with LOG file".
const char* const kEndWithLog = "answer 2\nanswer 6\n";

TEST_F(Failures, AClosedStandardOutputLosesTheReportButNotTheLogOrTheExitCode) {
  write("ex.txt", kEndWithLog);
  ChildLaunch s;
  s.args = {"--headless", "--inject-fault", kFault, "--script", "ex.txt"};
  s.closedStdout = true;
  const ChildOutcome r = runGallery(dir_, s);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  const std::string log = readFile(dir_ / "QVXERROR.LOG");
  EXPECT_NE(log.find("oError:description  : Fault injected for a test"), std::string::npos);
  EXPECT_NE(log.find("\nCalled from Main("), std::string::npos) << log;
  EXPECT_NE(r.err.find("cannot be written to standard output (Broken pipe)"), std::string::npos)
      << r.err;
}

// A file-size limit makes the log's writes fail with EFBIG: no empty log is left, a log cut
// short says where, and standard error says what became of it.
TEST_F(Failures, AFileSizeLimitLeavesNoEmptyLogAndIsSaid) {
  write("ex.txt", kEndWithLog);
  struct Case {
    long limit;
    const char* said;
    bool fileLeft;
  };
  for (const Case& c :
       {Case{0, "The error log could not be written to the file QVXERROR.LOG: File too large",
             false},
        Case{300, "The error log in the file QVXERROR.LOG was cut short after line", true}}) {
    SCOPED_TRACE(c.limit);
    fs::remove(dir_ / "QVXERROR.LOG");
    ChildLaunch s;
    s.args = {"--headless", "--inject-fault", kFault, "--script", "ex.txt"};
    s.fileSizeLimit = c.limit;
    const ChildOutcome r = runGallery(dir_, s);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_EQ(fs::exists(dir_ / "QVXERROR.LOG"), c.fileLeft);
    if (c.fileLeft) {
      EXPECT_GT(fs::file_size(dir_ / "QVXERROR.LOG"), 0u);
      EXPECT_NE(readFile(dir_ / "QVXERROR.LOG")
                    .find("*** The error log was cut short here: File too large ***"),
                std::string::npos);
    }
  }
}

// Only a regular file or standard input is read as a script, and only up to its limit.
TEST_F(Failures, ScriptsThatAreNotFilesOrTooLargeAreRefusedWithTheReason) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir_ / "folder");
  struct Case {
    const char* name;
    std::string script;
    std::string stdinFile;
    const char* reason;
  };
  const Case cases[] = {
      {"a device", "/dev/zero", "", "it is not a regular file"},
      {"a folder", "folder", "", "it is a folder, not a file"},
      {"a FIFO without a writer", "fifo", "", "it is not a regular file"},
      {"no such file", "missing.txt", "", "No such file or directory"},
      {"endless standard input", "-", "/dev/zero", "it holds more than 67108864 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChildLaunch s;
    s.args = {"--script", c.script};
    s.stdinFile = c.stdinFile;
    const auto start = std::chrono::steady_clock::now();
    const ChildOutcome r = runGallery(dir_, s);
    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("gallery: cannot read the script " + c.script + ": " + c.reason),
              std::string::npos)
        << r.err;
    EXPECT_LT(seconds, 30) << "the refusal must not wait for the input to end";
  }
  // A script from standard input is read as a file is.
  write("run.txt", "move 10 10\nclose\n");
  ChildLaunch s;
  s.args = {"--script", "-"};
  s.stdinFile = (dir_ / "run.txt").string();
  EXPECT_EQ(runGallery(dir_, s).exitCode, 0);
}

TEST_F(Failures, WrongOptionsAndHooksAreRefusedOrSaid) {
  write("ex.txt", kEndWithLog);
  write("esc.txt", "mo\x1b[31mve\x07 1 2\n");
  write("a7.txt", "answer 7\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    const char* said;
  };
  const Case cases[] = {
      {"an empty shot", {"--shot", ""}, 2, "--shot needs a value that is not empty"},
      {"an empty script", {"--script", ""}, 2, "--script needs a value that is not empty"},
      {"an empty fault",
       {"--inject-fault", ""},
       2,
       "--inject-fault needs a value that is not empty"},
      {"shot and script", {"--shot", "a.png", "--script", "ex.txt"}, 2, "cannot go together"},
      {"a script twice",
       {"--script", "ex.txt", "--script", "ex.txt"},
       2,
       "--script is given twice"},
      {"a scale twice", {"--scale", "1", "--scale", "2"}, 2, "--scale is given twice"},
      {"a scale above 4",
       {"--scale", "4.01"},
       2,
       "a number from 1 to 4 such as 1.25, not \"4.01\""},
      {"a scale below 1",
       {"--scale", "0.75"},
       2,
       "a number from 1 to 4 such as 1.25, not \"0.75\""},
      {"a scale with a comma", {"--scale", "1,5"}, 2, "not \"1,5\""},
      {"a scale in another form", {"--scale", "1.5e0"}, 2, "not \"1.5e0\""},
      {"a scale with a sign", {"--scale", "+2"}, 2, "not \"+2\""},
      {"a value missing", {"--headless", "--shot"}, 2, "--shot needs a value"},
      {"an unknown backend",
       {"--backend", "sdl"},
       2,
       "the backend must be wayland, x11 or headless, not \"sdl\""},
      {"a backend twice", {"--backend", "x11", "--backend", "x11"}, 2, "--backend is given twice"},
      {"headless and a window system", {"--headless", "--backend", "x11"}, 2, "contradict"},
      {"a shot on a window system",
       {"--backend", "wayland", "--shot", "a.png"},
       2,
       "they cannot go with a window system's --backend"},
      {"control characters echoed",
       {"--script", "esc.txt"},
       2,
       "unknown command \"mo\\x1b[31mve\\x07\""},
      {"an argument with control characters", {"--he\x1b[2Jlp"}, 2, "\"--he\\x1b[2Jlp\""},
      {"an answer the box does not offer",
       {"--headless", "--inject-fault", kFault, "--script", "a7.txt"},
       2,
       "script line 1: the box \"Quorvex Error Message\" has no button for answer 7 (it offers "
       "Retry 4, Cancel 2)"},
      {"a fault that never strikes",
       {"--headless", "--inject-fault", "Nowhere:Paint", "--script", "ex.txt"},
       0,
       "gallery: the fault Nowhere:Paint never struck"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChildLaunch s;
    s.args = c.args;
    const ChildOutcome r = runGallery(dir_, s);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << "a raw escape reached the terminal";
  }
}

// A backend asked for by name that is not there is one line and exit code 1; headless by
// name is --headless (the window with no input to wait for: it ends at once, exit code 0).
TEST_F(Failures, ABackendAskedForThatIsNotThereIsOneLine) {
  struct Case {
    const char* backend;
    std::map<std::string, std::string> env;
    int exitCode;
    std::string said;
  };
  const Case cases[] = {
      {"x11", {{"DISPLAY", ""}}, 1, "gallery: there is no X display (DISPLAY is not set)\n"},
      {"wayland",
       {{"WAYLAND_DISPLAY", "qv-nowhere"}, {"WAYLAND_SOCKET", ""}},
       1,
       "gallery: cannot connect to the Wayland compositor qv-nowhere: No such file or "
       "directory\n"},
      {"headless", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.backend);
    ChildLaunch s;
    s.args = {"--backend", c.backend};
    s.env = c.env;
    s.stdinFile = "/dev/null";
    const ChildOutcome r = runGallery(dir_, s);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_EQ(r.err, c.said);
  }
}

TEST_F(Failures, AScreenshotThatCannotBeWrittenSaysWhyAndFailsTheRun) {
  write("shot.txt", "shot /nonexistent/x.png\nshot fine.png\nclose\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  for (const Case& c : {Case{"--shot", {"--shot", "/nonexistent/x.png"}},
                        Case{"a shot command", {"--script", "shot.txt"}}}) {
    SCOPED_TRACE(c.name);
    ChildLaunch s;
    s.args = c.args;
    const ChildOutcome r = runGallery(dir_, s);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("gallery: could not write the screenshot /nonexistent/x.png: No such "
                         "file or directory"),
              std::string::npos)
        << r.err;
  }
  // The run went on after the failed shot.
  EXPECT_TRUE(fs::exists(dir_ / "fine.png"));
}

// The tour without a display names its pictures by absolute path, and relative to the
// working folder in a folder deeper than any absolute path can name, which is then no
// obstacle. When its folder cannot be made, each shot says why and the run fails.
TEST_F(Failures, TheTourWorksInAVeryDeepFolderAndFailsAloud) {
  const std::string step(200, 'd');
  const int depth = 25;  // 5000 characters and more: past PATH_MAX
  ChildLaunch s;
  s.env = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
  s.inChild = [&] {
    for (int i = 0; i < depth; ++i) {
      if (::mkdir(step.c_str(), 0700) != 0 || ::chdir(step.c_str()) != 0) ::_exit(125);
    }
    const int from = ::open((dir_ / "Files.bmp").c_str(), O_RDONLY);
    const int to = ::open("Files.bmp", O_WRONLY | O_CREAT, 0600);
    char buf[65536];
    for (ssize_t n; (n = ::read(from, buf, sizeof buf)) > 0;)
      if (::write(to, buf, static_cast<std::size_t>(n)) != n) ::_exit(125);
    ::close(from), ::close(to);
  };
  ChildOutcome r = runGallery(dir_, s);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  int shots = 0;
  for (std::size_t at = 0; (at = r.out.find("shot: gallery-tour/", at)) != std::string::npos; ++at)
    ++shots;
  EXPECT_EQ(shots, 5) << r.out << r.err;

  // In a folder of ordinary depth the pictures are named by absolute path, so that the
  // user finds them from wherever they stand.
  s.inChild = {};
  r = runGallery(dir_, s);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string tour = (dir_ / "gallery-tour").string();
  EXPECT_NE(r.out.find("screenshots in " + tour + "/\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("shot: " + tour + "/tour-1-start.png\n"), std::string::npos) << r.out;
  fs::remove_all(tour);

  // A file where the tour's folder should be.
  write("gallery-tour", "in the way");
  r = runGallery(dir_, s);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("gallery: cannot make the folder " + tour + ":"), std::string::npos)
      << r.err;
  EXPECT_NE(
      r.err.find("could not write the screenshot " + tour + "/tour-1-start.png: Not a directory"),
      std::string::npos)
      << r.err;
}

// With an empty font configuration there is no font at all. Each compound name is said
// once, and every caption still leaves ink where it stands.
TEST_F(Failures, WithoutAnyFontEveryCaptionStillLeavesInkAndTheLackIsSaid) {
  write("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
  ChildLaunch s;
  s.args = {"--shot", "shot.png"};
  s.env = {{"FONTCONFIG_FILE", (dir_ / "fonts.conf").string()},
           {"XDG_CACHE_HOME", (dir_ / "cache").string()}};
  const ChildOutcome r = runGallery(dir_, s);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  for (const char* name :
       {"16.Arial", "16.Arial Bold", "18.Arial Bold Italic", "24.Times New Roman Bold Italic"}) {
    const std::string line = std::string("No usable font for the compound name \"") + name + "\"";
    const std::size_t first = r.err.find(line);
    EXPECT_NE(first, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(line, first + 1), std::string::npos) << "said more than once: " << name;
  }

  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> png(
      cairo_image_surface_create_from_png((dir_ / "shot.png").c_str()), cairo_surface_destroy);
  ASSERT_EQ(cairo_surface_status(png.get()), CAIRO_STATUS_SUCCESS);
  ASSERT_EQ(cairo_image_surface_get_width(png.get()), 800);
  auto pixel = [&](int x, int y) { return argbAt(png.get(), x, y) & 0xffffffu; };
  // Pixels in the caption's area that differ from the background a little to its left on
  // the same row; on the magenta button, the grey of its caption (neither the red nor the
  // blue of the body's shading stands out from the green).
  struct Caption {
    const char* text;
    int x1, y1, x2, y2, referenceX;
  };
  const Caption captions[] = {
      {"Normal", 95, 150, 200, 200, 60},          {"45 Degrees", 40, 230, 160, 350, 10},
      {"90 Degrees", 395, 370, 430, 510, 380},    {"Active Text", 345, 315, 480, 350, 330},
      {"Active Text 90", 345, 90, 380, 260, 330}, {"Color  1", 10, 400, 160, 550, 5},
      {"Color", 205, 362, 295, 398, -1},
  };
  for (const auto& c : captions) {
    int ink = 0;
    for (int y = c.y1; y < c.y2; ++y)
      for (int x = c.x1; x < c.x2; ++x) {
        const std::uint32_t p = pixel(x, y);
        const int r = p >> 16, g = (p >> 8) & 0xff, b = p & 0xff;
        ink += c.referenceX < 0 ? std::abs(r - g) < 40 && std::abs(b - g) < 40
                                : p != pixel(c.referenceX, y);
      }
    EXPECT_GT(ink, 30) << c.text << " left no ink";
  }
}

}  // namespace
}  // namespace qv::test
