// The one piece of Unicode the engine needs beyond UTF-8 itself: which
// non-ASCII characters Rust counts as white space. Every other non-ASCII
// character may stand in an identifier, for the lexer as for the
// format-string shorthand, so both ask this.
#pragma once

#include <cstddef>
#include <string_view>

namespace fw {

// The byte length of the non-ASCII white space (U+0085, U+200E, U+200F,
// U+2028, U+2029) at the start of `s`, or 0.
inline std::size_t unicode_space_at(std::string_view s) {
  auto byte = [&](std::size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
  if (byte(0) == 0xC2 && byte(1) == 0x85) return 2;
  if (byte(0) == 0xE2 && byte(1) == 0x80 &&
      (byte(2) == 0x8E || byte(2) == 0x8F || byte(2) == 0xA8 || byte(2) == 0xA9))
    return 3;
  return 0;
}

}  // namespace fw
