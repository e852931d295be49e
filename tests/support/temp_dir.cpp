/*
 * Makes a uniquely named folder under the system's temporary folder, optionally enters it, and
 * removes it with its content on destruction.
 */
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>

namespace qv::test {

namespace fs = std::filesystem;

TempDir::TempDir(const std::string& prefix, Enter enter) {
  std::string name = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp fills in the six X characters in place, so name must be writable. On failure path_
  // stays empty and the destructor removes nothing.
  if (!::mkdtemp(name.data())) {
    ADD_FAILURE() << "no temporary folder " << name;
    return;
  }
  path_ = name;
  if (enter == Enter::kYes) {
    previous_ = fs::current_path();
    fs::current_path(path_);
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overloads keep the destructor from throwing.
  if (!previous_.empty()) fs::current_path(previous_, ec);
  if (path_.empty()) return;
  // A test may have taken its own rights to the folder away.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

void TempDir::copyIn(const fs::path& file) const {
  // A copy that fails throws filesystem_error.
  fs::copy_file(file, path_ / file.filename(), fs::copy_options::overwrite_existing);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
  // Binary mode writes the bytes without line-ending changes.
  std::ofstream(path_ / name, std::ios::binary) << bytes;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  // A file that cannot be opened gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace qv::test
