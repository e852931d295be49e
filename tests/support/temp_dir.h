// A fresh folder for one test, removed with everything in it when the test is done.
#pragma once

#include <filesystem>
#include <string>

namespace qv::test {

class TempDir {
 public:
  enum class Enter { kNo, kYes };
  // A new folder under the system's temporary folder, its name starting with `prefix`;
  // with Enter::kYes the current folder until this goes (then the one before again).
  explicit TempDir(const std::string& prefix = "qv-test", Enter enter = Enter::kNo);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // Copies a file in under its own name.
  void copyIn(const std::filesystem::path& file) const;
  // Writes a file of the folder with exactly these bytes.
  void write(const std::string& name, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// The whole content of a file ("" when it cannot be read).
std::string readFile(const std::filesystem::path& p);

}  // namespace qv::test
