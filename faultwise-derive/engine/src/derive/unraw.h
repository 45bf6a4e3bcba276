// Identifiers and field members that compare and print without a raw
// prefix, so that `r#type` and `type` name the same field.
#pragma once

#include <cstdint>

#include "syntax/cursor.h"
#include "syntax/result.h"
#include "syntax/tree.h"
#include "tokens/str.h"
#include "tokens/token.h"

namespace fw {

class IdentUnraw {
 public:
  IdentUnraw() = default;
  explicit IdentUnraw(Ident ident) : ident_(std::move(ident)) {}

  // Reads one identifier of any kind; "expected ident" otherwise.
  static Result<IdentUnraw> parse(ParseStream& ps);

  // The text without `r#`.
  Str bare() const { return ident_.text.view(); }
  Span span() const { return ident_.span; }

  // An identifier usable as a local variable name: the name as written with
  // its span (raw stays raw), or the raw form at the call site for a word
  // that is a keyword in some edition (except `_`, `super`, `self`, `Self`,
  // `crate`, which have no raw form).
  Ident to_local() const;

  // Equality with another IdentUnraw compares bare texts; with a text it
  // compares the identifier as written (`r#type` != "type").
  friend bool operator==(const IdentUnraw& a, const IdentUnraw& b) { return a.bare() == b.bare(); }
  bool equals_text(Str written) const { return ident_.written() == written; }
  friend bool operator<(const IdentUnraw& a, const IdentUnraw& b) { return a.bare() < b.bare(); }

  String display() const { return bare(); }

 private:
  Ident ident_;
};

class MemberUnraw {
 public:
  MemberUnraw() = default;
  static MemberUnraw named(IdentUnraw ident) {
    MemberUnraw m;
    m.ident_ = std::move(ident);
    return m;
  }
  static MemberUnraw unnamed(std::uint32_t index, Span span) {
    MemberUnraw m;
    m.named_ = false;
    m.index_ = index;
    m.index_span_ = span;
    return m;
  }

  bool is_named() const { return named_; }
  const IdentUnraw& ident() const { return ident_; }
  std::uint32_t index() const { return index_; }

  Span span() const;
  String display() const;
  // Named: the identifier given by to_local(); positional: an unsuffixed
  // integer literal with the index's span.
  Token to_token() const;
  // The local the generators bind this field to: to_local() of a name, or
  // positional_local of an index.
  Ident local() const;

  friend bool operator==(const MemberUnraw& a, const MemberUnraw& b);
  bool equals_text(Str written) const { return is_named() && ident().equals_text(written); }

 private:
  // A name or an index, not std::variant: a flag compiles to far less.
  bool named_ = true;        // a default member is a named one, with no name
  IdentUnraw ident_;         // named
  std::uint32_t index_ = 0;  // positional
  Span index_span_;
};

// `_0`, `_1`, ...: the local bound to a positional field.
Ident positional_local(std::uint32_t index, Span span);

}  // namespace fw
