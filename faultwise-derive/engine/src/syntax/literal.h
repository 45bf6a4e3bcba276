// Reading literal tokens from their source text: kind, suffix, the value of
// string and integer literals.
#pragma once

#include <cstdint>

#include "tokens/maybe.h"
#include "tokens/str.h"

namespace fw {

enum class LiteralKind { Str, ByteStr, CStr, Char, Byte, Int, Float, Invalid };

struct LiteralInfo {
  LiteralKind kind = LiteralKind::Invalid;
  String suffix;  // `u8`, `f32`, a user suffix; empty when none
};

LiteralInfo classify_literal(Str source);

// The value of a string literal (`"..."` with escapes, or raw `r#"..."#`),
// without suffix; nothing for anything else or a malformed escape.
Maybe<String> string_literal_value(Str source);

// An integer literal: its value when it fits in 64 bits (`overflow` set
// otherwise) and its suffix. Nothing when `source` is not an integer.
struct IntLiteral {
  std::uint64_t value = 0;
  bool overflow = false;
  String suffix;
};
Maybe<IntLiteral> int_literal_value(Str source);

}  // namespace fw
