// The helper attributes of one item, variant or field (the table of
// helper_attrs.def), read into an Attrs record, and the rendering of a
// display attribute as the call that writes the message.
#pragma once

#include <cstdint>

#include "derive/helper_attrs.h"
#include "syntax/cursor.h"
#include "syntax/result.h"
#include "syntax/tree.h"
#include "tokens/maybe.h"
#include "tokens/str.h"
#include "tokens/token.h"
#include "tokens/vec.h"

namespace fw {

// The formatting trait a placeholder requires, in this fixed order.
enum class Trait : std::uint8_t {
  Debug,
  Display,
  Octal,
  LowerHex,
  UpperHex,
  Pointer,
  Binary,
  LowerExp,
  UpperExp
};
const char* trait_name(Trait t);
// `:: core :: fmt :: NAME`, at the call site.
TokenStream trait_tokens(Trait t);

// The traits a display's placeholders ask of the fields, by field
// position: sorted and without repeats, so bounds come out in one order.
// A few entries at most, hence a vector rather than a set.
class FieldTraits {
 public:
  // Out of line (attr.cpp), so that one unit compiles them.
  FieldTraits() = default;
  FieldTraits(const FieldTraits&);
  FieldTraits(FieldTraits&&) noexcept;
  FieldTraits& operator=(const FieldTraits&);
  FieldTraits& operator=(FieldTraits&&) noexcept;
  ~FieldTraits();

  // Not std::pair, whose constructors and comparisons cost every unit
  // a tree of instantiations (with the other pairs, -1.6 % in the unit of
  // attr.cpp and fmt.cpp; re-measure: `bench/engine_units.sh 2`).
  struct Entry {
    std::uint32_t position;
    Trait trait;
  };
  void insert(Entry entry);
  void emplace(std::uint32_t position, Trait trait) { insert({position, trait}); }
  bool empty() const { return entries_.empty(); }
  const Entry* begin() const { return entries_.begin(); }
  const Entry* end() const { return entries_.end(); }

 private:
  Vec<Entry> entries_;
};

// A string literal and its value (after escape processing).
struct LitStr {
  String value;
  Span span;
  Token token() const { return Token::string_lit(value, span); }
};

struct Display {
  // Copied, moved and freed out of line (attr.cpp): the code is large, and
  // every unit that moves one would compile it again.
  Display() = default;
  Display(const Display&);
  Display(Display&&) noexcept;
  Display& operator=(Display&&) noexcept;
  ~Display();

  const Attribute* attribute = nullptr;
  LitStr format_string;
  TokenStream args;  // usually begins with the comma after the literal
  bool needs_formatting = false;
  bool needs_as_display = false;
  bool warn_recursion = false;
  FieldTraits field_traits;
  // Locals the rewritten format string names, each with the value it is
  // bound to (not std::pair, as for FieldTraits).
  struct Binding {
    Ident local;
    TokenStream value;
  };
  Vec<Binding> bindings;

  // The expression that writes the message to `__formatter` (preceded by
  // the recursion-warning item when `warn_recursion` is set).
  TokenStream to_tokens(const Token& formatter) const;
};

struct Fmt {
  const Attribute* attribute = nullptr;
  ExprPath path;
};

// A bare attribute or a list of one word: where it was read.
struct Marker {
  const Attribute* attribute = nullptr;
  Span span;  // the attribute's name, or the word of `#[error(transparent)]`
};

struct Attrs {
  // Moved and freed out of line (attr.cpp): the code is large, and every unit
  // that moves one would compile it again.
  Attrs() = default;
  Attrs(Attrs&&) noexcept;
  Attrs& operator=(Attrs&&) noexcept;
  ~Attrs();

  // One member per entry of helper_attrs.def, named as its MARKER.
  Maybe<Display> display;
  Maybe<Fmt> fmt;
  Maybe<Marker> transparent;
  Maybe<Marker> source;
  Maybe<Marker> from;
  const Attribute* backtrace = nullptr;

  // The attribute the marker `id` was read from; null when there is none.
  const Attribute* attribute(HelperAttr::Id id) const;

  // Reads one attribute list (of an item, variant or field); the first
  // malformed or duplicate attribute ends it with its report.
  static Result<Attrs> get(const Buffer& buf, const Vec<Attribute>& attrs);
};

Status parse_error_attribute(const Buffer& buf, Attrs& attrs, const Attribute& attr);
// Collects the rest of `input`, rewriting `.name` / `.0` / `.0.1` at the
// start of an expression.
Result<TokenStream> parse_token_expr(ParseStream& input, bool begin_expr);

}  // namespace fw
