#include "shell/user_folder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace qv {

namespace {

namespace fs = std::filesystem;

std::string absoluteSetting(const char* variable) {
  const char* value = std::getenv(variable);
  return value && value[0] == '/' ? value : "";
}

}  // namespace

std::string userDataFolder(const std::string& name) {
  const std::string data = absoluteSetting("XDG_DATA_HOME");
  if (!data.empty()) return data + "/" + name;
  const std::string home = absoluteSetting("HOME");
  if (!home.empty()) return home + "/.local/share/" + name;
  return "";
}

bool enterUserFolder(const std::string& folder, const std::string& sample, std::string& why,
                     std::string& note) {
  why.clear();
  note.clear();
  if (folder.empty()) {
    why = "neither XDG_DATA_HOME nor HOME names a folder";
    return false;
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    why = ec.message();
    return false;
  }
  if (::chdir(folder.c_str()) != 0) {
    why = std::strerror(errno);
    return false;
  }
  // A link counts as the user's own picture, even one that leads nowhere now: whatever
  // stands by that name is theirs.
  if (fs::symlink_status("Files.bmp", ec).type() != fs::file_type::not_found) return true;
  if (sample.empty()) {
    note = "no sample picture was installed with the program";
    return true;
  }
  fs::copy_file(sample, "Files.bmp", fs::copy_options::none, ec);
  if (ec) {
    note = "cannot copy the sample picture " + sample + ": " + ec.message();
    fs::remove("Files.bmp", ec);  // never leave a part of a copy behind
  }
  return true;
}

}  // namespace qv
