// The pointer's arrow from the user's cursor theme, read alone. wayland-cursor loads every
// cursor of a theme, each frame of the animated ones included, into shared memory: Adwaita
// is 0.5 MB resident at 24 pixels and 2 MB at 48 (scale 2) for one arrow. So the file of
// the one cursor is read here (Xcursor's format: a table of chunks, each image a header and ARGB
// rows), found as Xcursor finds it: XCURSOR_PATH (else the user's and the system's icon
// folders), the theme (XCURSOR_THEME, else "default") and the themes it inherits.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/backend/wayland_internal.h"

namespace qv::wayland {

namespace {

constexpr uint32_t kImageChunk = 0xfffd0002;
constexpr uint32_t kMaxEdge = 1024;    // larger is no cursor
constexpr uint32_t kMaxChunks = 4096;  // a table longer is no cursor file
constexpr int kMaxInherits = 16;       // themes followed, against loops

bool readWord(std::istream& in, uint32_t& v) {
  unsigned char b[4];
  if (!in.read(reinterpret_cast<char*>(b), 4)) return false;
  v = b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t(b[3]) << 24);
  return true;
}

// The first image of the nominal size nearest to `size` in an Xcursor file.
std::optional<CursorImage> readCursorFile(const std::filesystem::path& path, int size) {
  // Only a file: opening a FIFO by that name would wait for a writer.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  uint32_t magic = 0, headerSize = 0, version = 0, count = 0;
  if (!readWord(in, magic) || magic != 0x72756358 /* "Xcur" */ || !readWord(in, headerSize) ||
      !readWord(in, version) || !readWord(in, count) || count > kMaxChunks)
    return std::nullopt;
  in.seekg(headerSize);
  uint32_t best = 0, bestPosition = 0;
  bool found = false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t type = 0, nominal = 0, position = 0;
    if (!readWord(in, type) || !readWord(in, nominal) || !readWord(in, position))
      return std::nullopt;
    if (type != kImageChunk) continue;
    const auto distance = [&](uint32_t n) { return n > uint32_t(size) ? n - size : size - n; };
    if (!found || distance(nominal) < distance(best)) {
      best = nominal;
      bestPosition = position;
      found = true;
    }
  }
  if (!found) return std::nullopt;
  in.seekg(bestPosition);
  uint32_t chunkHeader = 0, type = 0, nominal = 0, width = 0, height = 0, hotX = 0, hotY = 0,
           delay = 0;
  if (!readWord(in, chunkHeader) || !readWord(in, type) || !readWord(in, nominal) ||
      !readWord(in, version) || !readWord(in, width) || !readWord(in, height) ||
      !readWord(in, hotX) || !readWord(in, hotY) || !readWord(in, delay) || type != kImageChunk ||
      width == 0 || height == 0 || width > kMaxEdge || height > kMaxEdge || hotX >= width ||
      hotY >= height)
    return std::nullopt;
  CursorImage image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.hotX = static_cast<int>(hotX);
  image.hotY = static_cast<int>(hotY);
  image.pixels.resize(std::size_t{width} * height);
  for (uint32_t& p : image.pixels)
    if (!readWord(in, p)) return std::nullopt;
  return image;
}

// The themes `theme` inherits, from its index.theme in any of the folders.
std::vector<std::string> inheritedThemes(const std::vector<std::string>& folders,
                                         const std::string& theme) {
  for (const std::string& folder : folders) {
    std::ifstream in(std::filesystem::path(folder) / theme / "index.theme");
    std::string line;
    while (in && std::getline(in, line)) {
      if (line.rfind("Inherits", 0) != 0) continue;
      const std::size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      std::vector<std::string> names;
      std::stringstream list(line.substr(eq + 1));
      std::string name;
      while (std::getline(list, name, ',')) {
        name.erase(0, name.find_first_not_of(" \t;"));
        name.erase(name.find_last_not_of(" \t;\r") + 1);
        if (!name.empty()) names.push_back(name);
      }
      return names;
    }
  }
  return {};
}

std::vector<std::string> iconFolders() {
  std::string path;
  if (const char* p = std::getenv("XCURSOR_PATH"); p && *p) {
    path = p;
  } else {
    const char* home = std::getenv("HOME");
    if (home && *home) {
      path.append(home).append("/.local/share/icons:");
      path.append(home).append("/.icons:");
    }
    path += "/usr/share/icons:/usr/share/pixmaps";
  }
  std::vector<std::string> folders;
  std::stringstream list(path);
  std::string folder;
  while (std::getline(list, folder, ':'))
    if (!folder.empty()) folders.push_back(folder);
  return folders;
}

}  // namespace

std::optional<CursorImage> loadThemeCursor(const char* theme, const std::vector<std::string>& names,
                                           int size) {
  const std::vector<std::string> folders = iconFolders();
  std::vector<std::string> themes{theme && *theme ? theme : "default"};
  std::set<std::string> seen;
  for (std::size_t i = 0; i < themes.size() && i < kMaxInherits; ++i) {
    if (!seen.insert(themes[i]).second) continue;
    for (const std::string& folder : folders)
      for (const std::string& name : names)
        if (auto image =
                readCursorFile(std::filesystem::path(folder) / themes[i] / "cursors" / name, size))
          return image;
    for (const std::string& inherited : inheritedThemes(folders, themes[i]))
      themes.push_back(inherited);
  }
  return std::nullopt;
}

}  // namespace qv::wayland
