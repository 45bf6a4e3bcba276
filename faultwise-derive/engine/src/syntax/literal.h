// Reading literal tokens from their source text: kind, suffix, the value of
// string and integer literals.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tokens/maybe.h"

namespace fw {

enum class LiteralKind { Str, ByteStr, CStr, Char, Byte, Int, Float, Invalid };

struct LiteralInfo {
  LiteralKind kind = LiteralKind::Invalid;
  std::string suffix;  // `u8`, `f32`, a user suffix; empty when none
};

LiteralInfo classify_literal(std::string_view source);

// The value of a string literal (`"..."` with escapes, or raw `r#"..."#`),
// without suffix; nothing for anything else or a malformed escape.
Maybe<std::string> string_literal_value(std::string_view source);

// An integer literal: its value when it fits in 64 bits (`overflow` set
// otherwise) and its suffix. Nothing when `source` is not an integer.
struct IntLiteral {
  std::uint64_t value = 0;
  bool overflow = false;
  std::string suffix;
};
Maybe<IntLiteral> int_literal_value(std::string_view source);

}  // namespace fw
