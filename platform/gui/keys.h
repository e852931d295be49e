// Key codes carried by keyboard events (event::kKeyboard, event::kKeyUp and
// InputEvent::key): a printable key is its character, the keys below have codes of their own.
// Backends turn their own key symbols into these.
#pragma once

namespace qv::key {

inline constexpr int kEnter = 13;
inline constexpr int kEscape = 27;
inline constexpr int kTab = 9;
inline constexpr int kSpace = 32;
inline constexpr int kLeft = 0x1001;
inline constexpr int kRight = 0x1002;
inline constexpr int kUp = 0x1003;
inline constexpr int kDown = 0x1004;

}  // namespace qv::key
