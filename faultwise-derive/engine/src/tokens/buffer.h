// The input side of the token model: a flat buffer of token entries in
// source order, where a group is an Open entry, its contents, and a Close
// entry that point at each other. Parsing walks this buffer with cheap
// copyable cursors; parsed nodes are index ranges into it, so a node can be
// re-emitted exactly as written, with the input's spans.
//
// Everything here is iterative: an input nested arbitrarily deep can be
// stored, walked and skipped without recursion.
#pragma once

#include <cstdint>

#include "tokens/box.h"
#include "tokens/str.h"
#include "tokens/token.h"
#include "tokens/vec.h"

namespace fw {

struct Entry {
  // The order of every token-kind list: `fw_token_kind`, `Token::Kind`, the bridge.
  enum class Kind : std::uint8_t { Open, Close, Ident, Punct, Literal, End };
  Kind kind = Kind::End;
  String text;                            // ident text without `r#`, punct char, literal source
  bool raw = false;                       // Ident
  Spacing spacing = Spacing::Alone;       // Punct
  Delimiter delimiter = Delimiter::None;  // Open / Close
  Span span;                              // Open/Close: the whole group's span
  Span span_open, span_close;             // Open/Close
  std::uint32_t match = 0;                // Open: index of its Close; Close: of its Open

  bool is_punct(char c) const { return kind == Kind::Punct && text[0] == c; }
};

// Owns the entries; always ends with one End entry. Not copyable, so that
// ranges and cursors pointing into it stay valid.
class Buffer {
 public:
  Buffer() = default;
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  // Builders. Groups must be balanced; `finish` computes the matches and
  // appends the End entry, and returns false on unbalanced input.
  // Room for `n` entries besides the End entry.
  void reserve(std::uint32_t n) { entries_.reserve(std::size_t{n} + 1); }
  void push_ident(Str text, bool raw, Span span);
  void push_punct(char c, Spacing spacing, Span span);
  void push_literal(Str source, Span span);
  void push_open(Delimiter d, Span whole, Span open, Span close);
  void push_close();
  // Copies the entries [begin, end) of `from`, delimiter spans included.
  void push_range(const Buffer& from, std::uint32_t begin, std::uint32_t end);
  bool finish();

  // A buffer of `ts`, each group's delimiters at the group's span.
  static Box<Buffer> from_stream(const TokenStream& ts);

  const Entry& operator[](std::uint32_t i) const { return entries_[i]; }
  std::uint32_t size() const { return static_cast<std::uint32_t>(entries_.size()); }
  // Index of the End entry (the end of the top level).
  std::uint32_t end() const { return size() - 1; }

  // The index just past the token tree that starts at `i`.
  std::uint32_t skip(std::uint32_t i) const {
    return entries_[i].kind == Entry::Kind::Open ? entries_[i].match + 1 : i + 1;
  }

  // The token trees of [begin, end), which must hold whole trees, as
  // tokens: appended to `out`, or as a stream of their own.
  void append(TokenStream& out, std::uint32_t begin, std::uint32_t end) const;
  TokenStream stream(std::uint32_t begin, std::uint32_t end) const;

 private:
  Vec<Entry> entries_;
  Vec<std::uint32_t> open_stack_;
};

// A piece of the input: whole token trees [begin, end) of one buffer.
struct Range {
  const Buffer* buf = nullptr;
  std::uint32_t begin = 0, end = 0;

  bool empty() const { return begin >= end; }
  TokenStream tokens() const;
  // Spans of the first and last token tree (a group counts as one tree
  // with its whole span); the call-site span when empty.
  Span first_span() const;
  Span last_span() const;
  String text() const { return to_text(tokens()); }
};

}  // namespace fw
