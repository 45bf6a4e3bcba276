// A Rust lexer for the expand tool and the tests: source text to a flat
// `Buffer`, with every token's line and column kept in a `SourceMap`.
//
// It follows the compiler's tokenisation where a derive can see it: literal
// kinds and their exact source text, lifetimes as a joint `'` plus an
// identifier, punctuation spacing, and doc comments turned into the
// `#[doc = "..."]` attributes the compiler hands to a derive. It does not
// validate escapes or numbers beyond what decides where a token ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "tokens/buffer.h"
#include "tokens/str_std.h"
#include "tokens/vec.h"

namespace fw {

// Span id -> (line, column), both 1-based, columns in code points. Index 0
// is the call site. Lexing appends to it, so one map can serve several
// sources.
struct SourceMap {
  Vec<std::pair<std::uint32_t, std::uint32_t>> locations{{0, 0}};

  Span add(std::uint32_t line, std::uint32_t column);
  // "3:7", "call-site", and "3:7~call-site" for a span whose name
  // resolution differs from its location.
  std::string describe(Span s) const;
  std::string describe_id(std::uint32_t id) const;
};

struct LexResult {
  std::unique_ptr<Buffer> buffer;  // null on error
  std::string error;               // empty on success
  Span error_span;                 // where the error is, in the map

  bool ok() const { return error.empty(); }
};

// Lexes `source`. Never throws except for allocation failure; nesting depth
// costs heap, not stack.
LexResult lex(std::string_view source, SourceMap& map);

}  // namespace fw
