// Character classes of Rust source, in one place for every reader of text:
// the lexer, literal suffixes, the format-string shorthand and templates.
// Text is UTF-8, looked at byte by byte. The one piece of Unicode needed
// beyond UTF-8 itself is which non-ASCII characters Rust counts as white
// space; every other non-ASCII character may stand in an identifier (a name
// the compiler would refuse never reaches the derive). `constexpr`, because
// templates are read at compile time.
#pragma once

#include <cstddef>

#include "tokens/str.h"

namespace fw {

constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

constexpr bool is_ascii_ident_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

constexpr bool is_ascii_ident_continue(char c) {
  return is_ascii_ident_start(c) || is_ascii_digit(c);
}

// ASCII white space as Rust's lexer skips it.
constexpr bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The byte length of the non-ASCII white space (U+0085, U+200E, U+200F,
// U+2028, U+2029) at the start of `s`, or 0.
constexpr std::size_t non_ascii_space_at(Str s) {
  auto byte = [&](std::size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
  if (byte(0) == 0xC2 && byte(1) == 0x85) return 2;
  if (byte(0) == 0xE2 && byte(1) == 0x80 &&
      (byte(2) == 0x8E || byte(2) == 0x8F || byte(2) == 0xA8 || byte(2) == 0xA9))
    return 3;
  return 0;
}

// Whether the byte at `s[i]` may start an identifier: an ASCII letter or
// `_`, or a byte of a non-ASCII character that is not white space (a
// continuation byte belongs to the character already taken).
constexpr bool is_ident_start_at(Str s, std::size_t i) {
  if (i >= s.size()) return false;
  const char c = s[i];
  if (static_cast<unsigned char>(c) < 0x80) return is_ascii_ident_start(c);
  return non_ascii_space_at(s.substr(i)) == 0;
}

// Whether the byte at `s[i]` may continue an identifier.
constexpr bool is_ident_continue_at(Str s, std::size_t i) {
  return is_ident_start_at(s, i) || (i < s.size() && is_ascii_digit(s[i]));
}

}  // namespace fw
