// The gallery executable: picks the backend from the command line and the display, sets up
// scripted headless runs, and hands over to the program's entry point.
//
//   gallery                   a real window, or the built-in tour when there is no display
//   gallery --backend NAME    wayland, x11 or headless, instead of what the environment offers
//   gallery --headless        the headless backend (no display needed)
//   gallery --shot FILE.png   the window once the event queue is idle, then close (headless)
//   gallery --script FILE     replay a script on the headless backend
//   gallery --scale S         draw at S screen pixels for each of the window's pixels, from
//                             1 to 4 (any of the above; otherwise the desktop's, or 1)
//   gallery --version         the name and version (from the build), exit code 0
//   gallery --user-folder     work in the user's own data folder (the desktop entry's start)
//   gallery --inject-fault ROUTINE[/OPERATION]
//                             a test hook: one runtime error, raised where the routine
//                             (e.g. ShadowButton:Paint) first calls the operation (e.g.
//                             GRABOX), so that the error dialog and log can be tried on
//                             the real program. Only given on purpose: nothing else reads it.
#include <climits>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "platform/a11y/bridge.h"
#include "platform/draw/snap.h"
#include "platform/gui/app.h"
#include "platform/runtime/callstack.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/session_bus.h"
#include "shell/program.h"
#include "shell/script_runner.h"
#include "shell/user_folder.h"

namespace {

constexpr const char* kUsage =
    "usage: gallery [--backend wayland|x11|headless] [--headless] [--shot FILE.png]\n"
    "               [--script FILE] [--scale 1..4] [--user-folder]\n"
    "       (test hook: --inject-fault ROUTINE[/OPERATION])\n";

constexpr const char* kHelp =
    "Without options the gallery opens its window (or, with no display, runs a built-in\n"
    "tour headless and writes its screenshots to ./gallery-tour). The window goes to the\n"
    "Wayland compositor that WAYLAND_DISPLAY or WAYLAND_SOCKET names when it has a seat, also\n"
    "when DISPLAY is set; otherwise to the X display DISPLAY names.\n"
    "  --backend NAME    wayland, x11 or headless; one not there ends the program (exit 1)\n"
    "  --headless        use the headless backend: no window, no display needed\n"
    "  --shot FILE.png   write the window as it looks once the event queue is idle, then close\n"
    "  --script FILE     replay a script of pointer and box commands headless\n"
    "  --scale S         draw at S screen pixels per window pixel, any from 1 to 4 such as\n"
    "                    1.25 or 1.5 (default: the desktop's, Xft.dpi / 96 or the compositor's)\n"
    "  --user-folder     work in a folder of the user's own, made with a copy of the sample\n"
    "                    picture (~/.local/share/" QV_DATA_NAME
    "): as the desktop menu starts it\n"
    "  --inject-fault ROUTINE[/OPERATION]\n"
    "                    test hook: raise one runtime error where ROUTINE first calls OPERATION\n"
    "  --version         print the name and version, then exit\n"
    "  --help, -h        print this help, then exit\n"
    "In the window, Ctrl+Plus (also Ctrl+= and the keypad's plus) zooms every window of the\n"
    "program in through 1, 1.25, 1.5, 1.75, 2, 2.5, 3 and 4; Ctrl+Minus zooms out, and Ctrl+0\n"
    "returns to the desktop's scale.\n";

struct Options {
  std::optional<qv::BackendChoice> backend;
  bool headless = false;
  bool userFolder = false;
  std::string shot;
  std::string script;
  std::string fault;
  double scale = 0;  // 0: the desktop's
};

// A scale as the command line gives it: digits with an optional decimal part, from 1 to 4.
// It is kept in 120ths (platform/draw/snap.h).
std::optional<double> readScale(const std::string& v) {
  const std::size_t dot = v.find('.');
  const std::string whole = v.substr(0, dot);
  const std::string part = dot == std::string::npos ? "0" : v.substr(dot + 1);
  auto digits = [](const std::string& s) {
    return !s.empty() && s.size() <= 12 && s.find_first_not_of("0123456789") == std::string::npos;
  };
  if (!digits(whole) || !digits(part)) return std::nullopt;
  // Read by hand: the decimal point is always a point, whatever the locale says.
  double scale = 0, unit = 1;
  for (char c : whole) scale = scale * 10 + (c - '0');
  for (char c : part) scale += (c - '0') * (unit /= 10);
  if (!(scale >= qv::kMinScale && scale <= qv::kMaxScale)) return std::nullopt;
  return qv::normalScale(scale);
}

// False (with a message printed) when the command line cannot be read: an unknown
// argument, a missing or empty value, an option given twice, or options that contradict
// each other.
bool parseOptions(int argc, char** argv, Options& o) {
  auto refuse = [](const std::string& why) {
    std::fprintf(stderr, "gallery: %s\n%s", why.c_str(), kUsage);
    return false;
  };
  bool scaleGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool takesValue = a == "--shot" || a == "--script" || a == "--inject-fault" ||
                            a == "--scale" || a == "--backend";
    if (takesValue && i + 1 >= argc) return refuse(a + " needs a value");
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--backend") {
      const std::string v = argv[++i];
      if (o.backend) return refuse("--backend is given twice");
      qv::BackendChoice choice{};
      if (!qv::parseBackendChoice(v, choice))
        return refuse("the backend must be wayland, x11 or headless, not \"" + qv::shownText(v) +
                      "\"");
      o.backend = choice;
    } else if (a == "--user-folder") {
      if (o.userFolder) return refuse("--user-folder is given twice");
      o.userFolder = true;
    } else if (a == "--shot" || a == "--script" || a == "--inject-fault") {
      std::string& slot = a == "--shot" ? o.shot : a == "--script" ? o.script : o.fault;
      const std::string v = argv[++i];
      if (v.empty()) return refuse(a + " needs a value that is not empty");
      if (!slot.empty()) return refuse(a + " is given twice");
      slot = v;
    } else if (a == "--scale") {
      const std::string v = argv[++i];
      if (scaleGiven) return refuse("--scale is given twice");
      const std::optional<double> scale = readScale(v);
      if (!scale)
        return refuse("the scale must be a number from 1 to 4 such as 1.25, not \"" +
                      qv::shownText(v) + "\"");
      scaleGiven = true;
      o.scale = *scale;
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      std::fputs(kHelp, stdout);
      std::exit(std::fflush(stdout) == 0 ? 0 : 1);
    } else if (a == "--version") {
      std::printf("%s %s\n", QV_PROGRAM_NAME, QV_VERSION);
      std::exit(std::fflush(stdout) == 0 ? 0 : 1);
    } else {
      return refuse("cannot read the argument \"" + qv::shownText(a) + "\"");
    }
  }
  if (!o.shot.empty() && !o.script.empty())
    return refuse("--shot and --script cannot go together: put a shot command in the script");
  // --backend headless is --headless.
  if (o.backend == qv::BackendChoice::Headless) o.headless = true;
  const bool windowed = o.backend && *o.backend != qv::BackendChoice::Headless;
  if (windowed && o.headless)
    return refuse("--headless and a window system's --backend contradict");
  if (windowed && (!o.shot.empty() || !o.script.empty()))
    return refuse(
        "--shot and --script run headless: they cannot go with a window system's --backend");
  return true;
}

// The sample picture installed with the program, found from where the program lies.
std::string installedSample() {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  const std::filesystem::path sample = program.parent_path() / QV_SAMPLE_FROM_PROGRAM / "Files.bmp";
  return std::filesystem::is_regular_file(sample, ec) ? sample.lexically_normal().string() : "";
}

// A desktop start: the working folder becomes the user's own (see user_folder.h). When it
// cannot, the program says so and works where it was started.
void startInUserFolder() {
  const std::string folder = qv::userDataFolder(QV_DATA_NAME);
  std::string why, note;
  if (!qv::enterUserFolder(folder, installedSample(), why, note)) {
    std::error_code ec;
    const std::string here = std::filesystem::current_path(ec).string();
    std::fprintf(stderr, "gallery: cannot work in %s: %s; working in %s instead\n",
                 folder.empty() ? "the user's data folder" : qv::shownText(folder).c_str(),
                 why.c_str(), qv::shownText(here).c_str());
  } else if (!note.empty()) {
    std::fprintf(stderr, "gallery: %s\n", qv::shownText(note).c_str());
  }
}

int run(int argc, char** argv) {
  Options opt;
  if (!parseOptions(argc, argv, opt)) return 2;
  if (opt.userFolder) startInUserFolder();

  if (!opt.fault.empty()) {
    qv::FaultPlan plan;
    if (!qv::parseFaultPlan(opt.fault, plan)) {
      std::fprintf(stderr, "gallery: cannot read the fault \"%s\" (ROUTINE or ROUTINE/OPERATION)\n",
                   qv::shownText(opt.fault).c_str());
      return 2;
    }
    qv::injectFaultForTesting(plan);
  }

  std::vector<qv::ScriptCommand> commands;
  if (!opt.script.empty()) {
    std::string text, why;
    if (!qv::readScript(opt.script, text, why)) {
      std::fprintf(stderr, "gallery: cannot read the script %s: %s\n",
                   qv::shownText(opt.script).c_str(), why.c_str());
      return 2;
    }
    auto parsed = qv::parseScript(text);
    if (parsed.errorLine) {
      std::fprintf(stderr, "%s:%d: %s\n", qv::shownText(opt.script).c_str(), parsed.errorLine,
                   parsed.error.c_str());
      return 2;
    }
    commands = std::move(parsed.commands);
  }
  if (!opt.shot.empty()) {
    qv::ScriptCommand shot;
    shot.kind = qv::ScriptCommand::Kind::Shot;
    shot.file = opt.shot;
    commands.push_back(shot);
    qv::ScriptCommand close;
    close.kind = qv::ScriptCommand::Kind::Close;
    commands.push_back(close);
  }

  const bool scripted = !opt.script.empty() || !opt.shot.empty();
  // The window layer's state for the whole run: its windows and its backend end with it.
  qv::GuiContext gui;
  std::string why;
  qv::BackendChoice choice = opt.backend.value_or(qv::BackendChoice::Any);
  if (opt.headless || scripted) choice = qv::BackendChoice::Headless;
  const std::optional<bool> chosen = qv::chooseBackend(choice, &why, opt.scale);
  if (!chosen) {
    std::fprintf(stderr, "gallery: %s\n", why.c_str());
    return 1;
  }
  const bool headless = *chosen;
  if (headless && !opt.headless && !scripted) {
    // No display: say so in one line and show what the gallery does, as screenshots. They
    // are named by absolute path, so that the user finds them from wherever they stand;
    // in a folder deeper than an absolute path can name, relative to the working folder.
    std::string dir = "gallery-tour";
    std::error_code cwdError;
    const std::filesystem::path absoluteDir = std::filesystem::absolute(dir, cwdError);
    if (!cwdError && absoluteDir.native().size() + 32 < PATH_MAX) dir = absoluteDir.string();
    std::printf("gallery: %s; running the built-in tour headless, screenshots in %s/\n",
                why.c_str(), dir.c_str());
    std::fflush(stdout);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec)
      std::fprintf(stderr, "gallery: cannot make the folder %s: %s\n", dir.c_str(),
                   ec.message().c_str());
    commands = qv::builtInTour(dir);
  }
  int code = 0;
  {
    qv::ScriptRunner runner(std::move(commands), headless);
    // Screen readers see the real window (over D-Bus, when the desktop has a session bus).
    std::unique_ptr<qv::a11y::Bridge> access;
    if (!headless) access = qv::a11y::startBridge("gallery");
    code = qv::EntryPoint();
    // The program's own code stands; a run that did not do what was asked is not a
    // success either.
    if (code == 0) code = runner.failure();
  }
  if (!opt.fault.empty() && qv::faultPendingForTesting()) {
    std::fprintf(stderr, "gallery: the fault %s never struck: the routine never made that call\n",
                 qv::shownText(opt.fault).c_str());
  }
  std::fflush(stdout);
  qv::setBackend(nullptr);  // closes the native windows and shuts the backend down
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  // Output to a closed pipe or a full disk is a failed write, never the end of the
  // program; and libraries must not start a session bus daemon that outlives it.
  qv::ignoreOutputSignals();
  qv::preventSessionBusAutolaunch();
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gallery: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "gallery: unexpected failure\n");
  }
  return 1;
}
