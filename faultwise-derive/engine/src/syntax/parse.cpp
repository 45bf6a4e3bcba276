// The derive input and the pieces around types: identifiers, lifetimes,
// attributes, visibility, generics, where-clauses, fields, variants, and
// paths in expression form. Types live in parse_type.cpp.
//
// Token trees that the derive never looks into (attribute arguments, array
// lengths, discriminants, `= value` of an attribute) are skipped whole with
// Buffer::skip, never walked recursively.
#include "syntax/parse.h"

#include "syntax/messages.h"
#include "syntax/parse_internal.h"
#include "tokens/str.h"

namespace fw::parse_detail {
namespace {

using detail::ident_of;
using detail::PathStyle;
using detail::peek_colon2;
using detail::peek_lifetime;
using detail::peek_single_colon;

// In bytewise order, for the binary search of is_reserved_word.
constexpr std::size_t kReservedWords = 52;
constexpr Str RESERVED_WORDS[kReservedWords] = {
    "Self",   "_",        "abstract", "as",      "async",    "await", "become", "box",    "break",
    "const",  "continue", "crate",    "do",      "dyn",      "else",  "enum",   "extern", "false",
    "final",  "fn",       "for",      "if",      "impl",     "in",    "let",    "loop",   "macro",
    "match",  "mod",      "move",     "mut",     "override", "priv",  "pub",    "ref",    "return",
    "self",   "static",   "struct",   "super",   "trait",    "true",  "try",    "type",   "typeof",
    "unsafe", "unsized",  "use",      "virtual", "where",    "while", "yield",
};
// The strict `<` also refuses a word listed twice.
constexpr bool sorted_words() {
  for (std::size_t i = 1; i < kReservedWords; ++i)
    if (!(RESERVED_WORDS[i - 1] < RESERVED_WORDS[i])) return false;
  return true;
}
// A word put in the wrong place stops the build; otherwise the binary search could miss it, and a
// keyword would pass as a name.
static_assert(sorted_words());
// Every word is `Self`, `_` or lowercase, of at most 8 bytes: the test
// is_reserved_word makes before its search, which rules out most
// identifiers (type names, long field names).
constexpr bool could_be_reserved(Str w) {
  // The empty test comes first because `w[0]` is read after it. `Serialize` (9 bytes) and `T` are
  // ruled out here, while `String` passes on its `S` and is left to the search.
  return !w.empty() && w.size() <= 8 &&
         ((w[0] >= 'a' && w[0] <= 'z') || w[0] == 'S' || w[0] == '_');
}
constexpr bool all_could_be_reserved() {
  for (Str w : RESERVED_WORDS)
    if (!could_be_reserved(w)) return false;
  return true;
}
// A word added to the table but refused by could_be_reserved would be reported as not reserved
// without any search, so this check has to hold for the whole table.
static_assert(all_could_be_reserved());

// Consumes the token only when it matches; on failure the stream stays where it was, so the error
// lands on the token found instead.
Status expect_punct(ParseStream& ps, char c) {
  if (!ps.peek_punct(c)) return ps.error_expected_punct(messages::expected_punct(c));
  ps.bump();
  return success();
}

// The word must be the whole contents: `(crate)` matches, `(crate::T)` does not, and so stays
// readable as a tuple field's type.
bool is_single_ident(const ParseStream& c, Str word) {
  return c.peek_ident(word) && c.peek_nth(1).kind == Entry::Kind::End;
}

// `pub`, `pub(crate)`, `pub(self)`, `pub(super)`, `pub(in path)`. With
// `look_into_group`, an invisible group holding a visibility (or nothing)
// counts as one; its contents are not searched further.
Status parse_visibility(ParseStream& ps, Range& vis, bool look_into_group = true) {
  const std::uint32_t start = ps.pos();
  if (ps.peek_ident("pub")) {
    ps.bump();
    // The group is consumed only once it is known to belong to the visibility. For `pub (A, B)`
    // just `pub` is taken, `vis` covers that one token, and the caller's parse_type reads the
    // tuple.
    if (ps.peek_group(Delimiter::Parenthesis)) {
      ParseStream c = ps.group_contents();
      if (is_single_ident(c, "crate") || is_single_ident(c, "self") ||
          is_single_ident(c, "super")) {
        ps.bump();
      } else if (c.peek_ident("in")) {
        // `in` is reserved and cannot begin a type, so from here a bad path is an error and not a
        // reason to leave the group unread.
        c.bump();
        Path path;
        FW_TRY(detail::parse_path_into(c, PathStyle::Mod, path));
        FW_TRY(c.expect_end());
        ps.bump();
      }
      // Anything else is a tuple field's type: `pub (A, B)`.
    }
  } else if (look_into_group && ps.peek_group(Delimiter::None)) {
    ParseStream c = ps.group_contents();
    if (c.eof() || c.peek_ident("pub")) {
      Range inner;
      // The inner result is only a test: on failure, or with tokens left over, the group stays
      // unread for the caller to take as a type, and no error is reported. Passing `false` limits
      // the recursion to one level.
      if (parse_visibility(c, inner, false).ok() && c.eof()) ps.bump();
    }
  }
  // Empty when nothing was consumed, which is how an absent visibility shows.
  vis = ps.since(start);
  return success();
}

// The path, arguments or value inside `#[...]`.
Status parse_meta(ParseStream& c, Attribute& attr) {
  const std::uint32_t start = c.pos();
  if (peek_colon2(c)) {
    attr.path.leading_colon = true;
    c.bump_n(2);
  }
  while (true) {
    // Attribute paths may use any word: `#[unsafe(...)]`, `#[r#type]`.
    if (c.peek().kind != Entry::Kind::Ident) return c.error(messages::kExpectedIdentifier);
    PathSegment seg;
    seg.ident = ident_of(c.peek());
    c.bump();
    attr.path.segments.push_back(std::move(seg));
    // After a `::` the loop goes round and demands another identifier, so `#[a::]` fails instead
    // of ending the path early.
    if (!peek_colon2(c)) break;
    c.bump_n(2);
  }
  // Taken before any arguments or value are read, so it covers the path alone, a leading `::`
  // included.
  attr.path.range = c.since(start);

  if (c.eof()) {
    attr.meta = Attribute::Meta::Path;
    return success();
  }
  const Entry& e = c.peek();
  if (e.kind == Entry::Kind::Open && e.delimiter != Delimiter::None) {
    attr.meta = Attribute::Meta::List;
    // Recorded before the bump, so it is the index of the opening delimiter. The arguments are not
    // read here; this index is what leads back to them.
    attr.list_index = c.pos();
    attr.list_delimiter = e.delimiter;
    attr.list_open_span = e.span_open;
    attr.list_close_span = e.span_close;
    c.bump();
    return c.expect_end();
  }
  // For `#[doc = "x"]` the path is `doc`, `eq_span` is that of the `=`, and `value` covers `"x"`.
  if (c.peek_punct('=')) {
    attr.meta = Attribute::Meta::NameValue;
    attr.eq_span = e.span;
    c.bump();
    const std::uint32_t value = c.pos();
    // Checked before the skipping loop, which would accept `#[a = ]` with an empty value.
    if (c.eof()) return c.error(messages::kExpectedExpression);
    while (!c.eof()) c.bump();
    attr.value = c.since(value);
    return success();
  }
  // Tokens are left at this point, as in `#[a b]`, so this call produces the error for them.
  return c.expect_end();
}

// The caller must have seen `#` followed by a bracket group; neither is checked again here.
Status parse_attribute(ParseStream& ps, Attribute& attr) {
  const std::uint32_t start = ps.pos();
  ps.bump();  // `#`
  ParseStream c = ps.group_contents();
  // `#[$meta]` from a macro arrives as one invisible group.
  if (c.peek_group(Delimiter::None) && ps.buffer().skip(c.pos()) == c.end_pos())
    c = c.group_contents();
  // `ps` still stands at the bracket group while its contents are read through `c`, and moves past
  // it only when they parse.
  FW_TRY(parse_meta(c, attr));
  ps.bump();
  attr.range = ps.since(start);
  return success();
}

// `= default` of a const parameter: a block, an identifier, a literal
// with an optional `-`, or a macro fragment holding one.
Status parse_const_default(ParseStream& ps) {
  const Entry& e = ps.peek();
  // An invisible group is a `$x:literal` or `$e:expr`.
  if ((e.kind == Entry::Kind::Open &&
       (e.delimiter == Delimiter::Brace || e.delimiter == Delimiter::None)) ||
      e.kind == Entry::Kind::Literal || e.kind == Entry::Kind::Ident) {
    // One bump passes a whole block or invisible group, so its contents are not checked.
    ps.bump();
    return success();
  }
  // A negative number is two tokens, the `-` and the literal. A `-` before anything else falls
  // through to the error.
  if (e.is_punct('-') && ps.peek_nth(1).kind == Entry::Kind::Literal) {
    ps.bump_n(2);
    return success();
  }
  return ps.error(messages::kExpectedConstArgument);
}

// Splits a parameter into overlapping ranges. For `const N: usize = 3`, `name` is `N`, `decl` is
// `const N: usize`, `default_value` is `3` and `range` is all of it. Attributes written in front
// belong to `decl` and `range` but not to `name`.
Status parse_generic_param(ParseStream& ps, GenericParam& param) {
  const std::uint32_t start = ps.pos();
  FW_TRY(parse_outer_attrs(ps));
  const std::uint32_t name = ps.pos();
  if (peek_lifetime(ps)) {
    FW_ASSIGN(Lifetime lt, parse_lifetime(ps));
    param.kind = GenericParam::Kind::Lifetime;
    // `ident` is the name without its quote, while `name` below takes the lifetime's whole range,
    // quote included.
    param.ident = lt.ident;
    param.name = lt.range;
    if (peek_single_colon(ps)) {
      ps.bump();
      FW_TRY(detail::parse_lifetime_bounds(ps));
    }
    param.decl = ps.since(start);
  } else if (ps.peek_ident("const")) {
    ps.bump();
    // Taken after the keyword, so that `name` does not include `const`.
    const std::uint32_t ident = ps.pos();
    FW_ASSIGN(param.ident, detail::parse_plain_ident(ps));
    param.kind = GenericParam::Kind::Const;
    param.name = ps.since(ident);
    FW_TRY(expect_punct(ps, ':'));
    FW_TRY(parse_type(ps));
    param.decl = ps.since(start);
    if (ps.peek_punct('=')) {
      ps.bump();
      const std::uint32_t def = ps.pos();
      FW_TRY(parse_const_default(ps));
      param.default_value = ps.since(def);
    }
  } else {
    // Tested apart from parse_plain_ident to give the broader message when there is no identifier
    // at all; a keyword still gets that function's own message.
    if (ps.peek().kind != Entry::Kind::Ident) return ps.error(messages::kExpectedGenericParam);
    FW_ASSIGN(param.ident, detail::parse_plain_ident(ps));
    param.kind = GenericParam::Kind::Type;
    param.name = ps.since(name);
    if (peek_single_colon(ps)) {
      ps.bump();
      FW_TRY(detail::parse_bounds(ps, true, false));
    }
    // Must come before the `=` is consumed, so that `decl` leaves the default out.
    param.decl = ps.since(start);
    if (ps.peek_punct('=')) {
      ps.bump();
      const std::uint32_t def = ps.pos();
      FW_TRY(parse_type(ps));
      param.default_value = ps.since(def);
    }
  }
  // Without a default, as for every lifetime, the range is made empty at the current position. It
  // then has a buffer in all cases, and emptiness, not a null `buf`, tells that there is no
  // default.
  if (param.default_value.buf == nullptr) param.default_value = ps.since(ps.pos());
  param.range = ps.since(start);
  return success();
}

Status parse_named_field(ParseStream& c, FieldNode& field) {
  FW_ASSIGN(field.ident, detail::parse_plain_ident(c));
  FW_TRY(expect_punct(c, ':'));
  FW_ASSIGN(field.ty, parse_type(c));
  return success();
}

// The fields inside a brace or parenthesis group, at the group.
Status parse_fields(ParseStream& ps, FieldList& fields) {
  // The caller must have checked for a brace or parenthesis group. The delimiter alone decides
  // between named and unnamed, which lets structs, unions and enum variants share this function.
  const std::uint32_t start = ps.pos();
  const bool named = ps.peek_group(Delimiter::Brace);
  fields.kind = named ? FieldList::Kind::Named : FieldList::Kind::Unnamed;
  ParseStream contents = ps.group_contents();
  FW_TRY(detail::parse_list(contents, detail::ListEnd::Group, [&](ParseStream& c) -> Status {
    const std::uint32_t field_start = c.pos();
    FieldNode field;
    FW_ASSIGN(field.attrs, parse_outer_attrs(c));
    // Has to run before the type is read, since it is what decides whether a parenthesis group
    // after `pub` is a restriction or the field's type.
    FW_TRY(parse_visibility(c, field.vis));
    if (named) {
      FW_TRY(parse_named_field(c, field));
    } else {
      FW_ASSIGN(field.ty, parse_type(c));
    }
    // Runs from the first attribute to the end of the type; the comma is consumed later by
    // parse_list and stays outside.
    field.range = c.since(field_start);
    fields.fields.push_back(std::move(field));
    return success();
  }));
  ps.bump();
  fields.range = ps.since(start);
  return success();
}

FieldList unit_fields(const ParseStream& ps) {
  FieldList fields;
  fields.kind = FieldList::Kind::Unit;
  // An empty range that still marks where the fields would have stood.
  fields.range = ps.since(ps.pos());
  return fields;
}

Status parse_variants(ParseStream& ps, Vec<VariantNode>& variants) {
  ParseStream contents = ps.group_contents();
  FW_TRY(detail::parse_list(contents, detail::ListEnd::Group, [&](ParseStream& c) -> Status {
    const std::uint32_t start = c.pos();
    VariantNode v;
    FW_ASSIGN(v.attrs, parse_outer_attrs(c));
    // Rust rejects a visibility here only after expansion; read and drop it.
    Range vis;
    FW_TRY(parse_visibility(c, vis));
    FW_ASSIGN(v.ident, detail::parse_plain_ident(c));
    // The group is tested here because parse_fields relies on it. The variant `A` alone becomes a
    // unit, `A()` an unnamed list with no fields.
    if (c.peek_group(Delimiter::Brace) || c.peek_group(Delimiter::Parenthesis)) {
      FW_TRY(parse_fields(c, v.fields));
    } else {
      v.fields = unit_fields(c);
    }
    if (c.peek_punct('=')) {
      c.bump();
      // In `A = f(1, 2), B` the range covers `f(1, 2)`: bump passes the parenthesis group whole,
      // so its comma does not end the expression.
      const std::uint32_t expr = c.pos();
      while (!c.eof() && !c.peek_punct(',')) c.bump();
      v.discriminant = c.since(expr);
      // Catches `A = ,` and an `=` at the end of the body. An empty discriminant elsewhere means
      // that none was written.
      if (v.discriminant.empty()) return c.error(messages::kExpectedExpression);
    } else {
      v.discriminant = c.since(c.pos());
    }
    v.range = c.since(start);
    variants.push_back(std::move(v));
    return success();
  }));
  ps.bump();
  return success();
}

Status parse_struct_body(ParseStream& ps, DeriveInput& input) {
  // The where-clause of a tuple struct comes after its fields, `struct S<T>(T) where T: X;`, and
  // before the body in the other forms, so the parenthesis has to be tested before any clause is
  // read.
  if (ps.peek_group(Delimiter::Parenthesis)) {
    FW_TRY(parse_fields(ps, input.fields));
    FW_ASSIGN(input.generics.where_clause, parse_where_clause(ps));
    return expect_punct(ps, ';');
  }
  FW_ASSIGN(input.generics.where_clause, parse_where_clause(ps));
  if (ps.peek_group(Delimiter::Brace)) {
    FW_TRY(parse_fields(ps, input.fields));
    return success();
  }
  if (ps.peek_punct(';')) {
    // Done before the bump, so the empty range lies in front of the `;`.
    input.fields = unit_fields(ps);
    ps.bump();
    return success();
  }
  // Once a clause has been read, neither `where` nor `(` can follow, so the message names only the
  // two tokens still possible.
  if (input.generics.where_clause) return ps.error(messages::kExpectedBraceOrSemicolon);
  return ps.error(messages::kExpectedItemBody);
}

// The keywords of edition 2018 on, which a 2015-edition crate uses as
// names. The derive does not know the crate's edition, but the compiler
// has read the item before the derive sees it: where one of these stands
// as a name, it is one.
bool is_edition_keyword(Str text) {
  return text == "async" || text == "await" || text == "dyn" || text == "try";
}

// `_` is in the reserved table and not among the edition keywords, so it is no name; `r#type` is
// one, because the raw mark is tested first.
bool is_name(const Entry& e) {
  return e.raw || !is_reserved_word(e.text) || is_edition_keyword(e.text);
}

// The item, its body read as fields and variants or, without `read_body`,
// skipped as the token trees it is.
Result<DeriveInput> parse_item(const Buffer& buf, bool read_body) {
  ParseStream ps = ParseStream::top(buf);
  DeriveInput input;
  input.buf = &buf;
  FW_ASSIGN(input.attrs, parse_outer_attrs(ps));
  FW_TRY(parse_visibility(ps, input.vis));
  if (ps.peek_ident("struct")) {
    input.kind = DeriveInput::Kind::Struct;
  } else if (ps.peek_ident("enum")) {
    input.kind = DeriveInput::Kind::Enum;
  } else if (ps.peek_ident("union")) {
    input.kind = DeriveInput::Kind::Union;
  } else {
    return ps.error(messages::kExpectedItem);
  }
  ps.bump();
  FW_ASSIGN(input.ident, detail::parse_plain_ident(ps));
  FW_ASSIGN(input.generics, parse_generics(ps));

  // The body is passed over with no check of its kind, so a header can be read from an item whose
  // fields fail to parse. Tokens after the body still fail at expect_end.
  if (!read_body) {
    // A tuple struct's where-clause follows its fields.
    if (ps.peek_group(Delimiter::Parenthesis)) ps.bump();
    FW_ASSIGN(input.generics.where_clause, parse_where_clause(ps));
    ps.bump();  // the braces or the `;`
  } else if (input.kind == DeriveInput::Kind::Struct) {
    FW_TRY(parse_struct_body(ps, input));
  } else {
    FW_ASSIGN(input.generics.where_clause, parse_where_clause(ps));
    if (!ps.peek_group(Delimiter::Brace)) return ps.error(messages::expected_punct('{'));
    if (input.kind == DeriveInput::Kind::Enum) {
      FW_TRY(parse_variants(ps, input.variants));
    } else {
      // The brace was checked above, so parse_fields reads these as named fields.
      FW_TRY(parse_fields(ps, input.fields));
    }
  }
  FW_TRY(ps.expect_end());
  // The stream is at its end here, so the range from 0 covers the whole buffer, attributes
  // included.
  input.range = Range{&buf, 0, ps.pos()};
  return input;
}

}  // namespace
}  // namespace fw::parse_detail

namespace fw {

bool is_reserved_word(Str text) {
  if (!parse_detail::could_be_reserved(text)) return false;
  // By hand: <algorithm> costs more to compile than this loop.
  const auto& words = parse_detail::RESERVED_WORDS;
  // Invariant: words before `lo` sort below `text`, words from `hi` on do not. For `fn` the pair
  // goes from 0, 52 through 0, 26 and 14, 26, then 14, 20, 18, 20 and 18, 19, to 19, 19, where
  // `fn` stands.
  std::size_t lo = 0, hi = parse_detail::kReservedWords;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (words[mid] < text) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  // The bound is tested first: `zone` sorts after `yield` and ends with `lo` at 52, one past the
  // table.
  return lo < parse_detail::kReservedWords && words[lo] == text;
}

namespace detail {

// Makes the same test as parse_plain_ident, so a true result means that call will succeed.
bool peek_plain_ident(const ParseStream& ps) {
  const Entry& e = ps.peek();
  return e.kind == Entry::Kind::Ident && parse_detail::is_name(e);
}

// Stricter than peek_plain_ident: `async`, `await`, `dyn` and `try` are refused unless raw, which
// keeps a plain `dyn` from being taken as the start of a path. `self`, `Self`, `super` and `crate`
// are let through although reserved.
bool peek_segment_ident(const ParseStream& ps) {
  const Entry& e = ps.peek();
  if (e.kind != Entry::Kind::Ident) return false;
  if (e.raw || !is_reserved_word(e.text)) return true;
  return e.text == "self" || e.text == "Self" || e.text == "super" || e.text == "crate";
}

// Each round takes a comma, stops at the end or fails, so even an `elem` that consumes nothing
// cannot loop forever. `A, B,` calls `elem` twice, as the end is tested again after the last
// comma; an empty list does not call it.
Status parse_list(ParseStream& ps, ListEnd end, ElemParser elem) {
  auto at_end = [&] { return end == ListEnd::Angle ? ps.peek_punct('>') : ps.eof(); };
  while (!at_end()) {
    FW_TRY(elem(ps));
    if (ps.peek_punct(',')) {
      ps.bump();
    } else if (!at_end()) {
      return ps.error_expected_punct(end == ListEnd::Angle ? messages::kExpectedCommaOrGreater
                                                           : messages::expected_punct(','));
    }
  }
  // Only the closing `>` is part of this stream. For a group, the caller moves its outer stream
  // past the delimiters.
  if (end == ListEnd::Angle) ps.bump();
  return success();
}

Result<Ident> parse_plain_ident(ParseStream& ps) {
  const Entry& e = ps.peek();
  if (e.kind != Entry::Kind::Ident) return ps.error(messages::kExpectedIdentifier);
  if (!parse_detail::is_name(e)) return ps.error(messages::keyword_not_identifier(e.text));
  // Copied while the stream is still at the token; on either error above nothing has been
  // consumed.
  Ident id = ident_of(e);
  ps.bump();
  return id;
}

}  // namespace detail

Result<Ident> parse_ident_any(ParseStream& ps) {
  const Entry& e = ps.peek();
  if (e.kind != Entry::Kind::Ident) return ps.error(messages::kExpectedIdent);
  Ident id = detail::ident_of(e);
  ps.bump();
  return id;
}

Result<Lifetime> parse_lifetime(ParseStream& ps) {
  if (!detail::peek_lifetime(ps)) return ps.error(messages::kExpectedLifetime);
  const std::uint32_t start = ps.pos();
  Lifetime lt;
  // The name follows the `'`, inside the group when the lifetime is wrapped.
  const ParseStream at = ps.peek_group(Delimiter::None) ? detail::invisible_contents(ps) : ps;
  lt.ident = detail::ident_of(at.peek_raw(1));
  // Passes one token tree for a wrapped lifetime and two tokens for a written one, so the range
  // below covers the invisible group or `'a`.
  detail::bump_lifetime(ps);
  lt.range = ps.since(start);
  return lt;
}

Result<Vec<Attribute>> parse_outer_attrs(ParseStream& ps) {
  Vec<Attribute> attrs;
  while (ps.peek_punct('#')) {
    const Entry& next = ps.peek_nth(1);
    // A `#` before anything else, as in `#![x]`, is left unread, and the caller reports it if it
    // cannot use it.
    if (next.kind != Entry::Kind::Open || next.delimiter != Delimiter::Bracket) break;
    Attribute attr;
    FW_TRY(parse_detail::parse_attribute(ps, attr));
    attrs.push_back(std::move(attr));
  }
  return attrs;
}

Result<Generics> parse_generics(ParseStream& ps) {
  const std::uint32_t start = ps.pos();
  Generics generics;
  if (ps.peek_punct('<')) {
    ps.bump();
    FW_TRY(detail::parse_list(ps, detail::ListEnd::Angle, [&](ParseStream& c) -> Status {
      GenericParam param;
      FW_TRY(parse_detail::parse_generic_param(c, param));
      generics.params.push_back(std::move(param));
      return success();
    }));
  }
  // Empty when there is no `<`. For `<>` it covers both tokens though `params` is empty.
  // `where_clause` is not set here: parse_item and parse_struct_body fill it in.
  generics.params_range = ps.since(start);
  return generics;
}

Result<WherePredicate> parse_where_predicate(ParseStream& ps) {
  const std::uint32_t start = ps.pos();
  if (detail::peek_lifetime(ps)) {
    // The parsed lifetime is dropped; the call checks and consumes it, since a predicate keeps
    // nothing but its range.
    FW_TRY(parse_lifetime(ps));
    FW_TRY(parse_detail::expect_punct(ps, ':'));
    FW_TRY(detail::parse_lifetime_bounds(ps));
  } else {
    if (ps.peek_ident("for")) {
      ps.bump();
      FW_TRY(detail::parse_bound_lifetimes(ps));
    }
    FW_TRY(parse_type(ps));
    if (!detail::peek_single_colon(ps))
      return ps.error_expected_punct(messages::expected_punct(':'));
    ps.bump();
    // No bound is required, so `T:` alone is a valid predicate.
    FW_TRY(detail::parse_bounds(ps, true, false));
  }
  return WherePredicate{ps.since(start)};
}

Result<Maybe<WhereClause>> parse_where_clause(ParseStream& ps) {
  // An absent clause is a success that consumes nothing, not an error.
  if (!ps.peek_ident("where")) return Maybe<WhereClause>();
  const std::uint32_t start = ps.pos();
  WhereClause wc;
  wc.where_span = ps.span();
  ps.bump();
  wc.where_token = ps.since(start);
  // The clause ends at the body, the `;` of a tuple or unit struct, or the
  // end of the tokens.
  while (!ps.eof() && !ps.peek_group(Delimiter::Brace) && !ps.peek_punct(';') &&
         !ps.peek_punct('=')) {
    FW_ASSIGN(WherePredicate pred, parse_where_predicate(ps));
    wc.predicates.push_back(pred);
    // Overwritten in each round, so it ends up describing the last predicate. In `where T: A, U: B
    // {` it is true after `T: A`, then false after `U: B`, which ends the loop.
    wc.trailing_comma = ps.peek_punct(',');
    if (!wc.trailing_comma) break;
    ps.bump();
  }
  wc.range = ps.since(start);
  return Maybe<WhereClause>(std::move(wc));
}

DeriveInput::DeriveInput(DeriveInput&&) noexcept = default;
DeriveInput::~DeriveInput() = default;

Result<DeriveInput> parse_derive_input(const Buffer& buf) {
  return parse_detail::parse_item(buf, true);
}

Result<DeriveInput> parse_derive_header(const Buffer& buf) {
  return parse_detail::parse_item(buf, false);
}

ExprPath::ExprPath() = default;
ExprPath::ExprPath(ExprPath&&) noexcept = default;
ExprPath& ExprPath::operator=(ExprPath&&) noexcept = default;
ExprPath::~ExprPath() = default;

Result<ExprPath> parse_expr_path(ParseStream& ps) {
  const std::uint32_t start = ps.pos();
  // A path passed through a macro_rules `$p:path` arrives wrapped in an
  // invisible group: read the path inside, and keep the group as written.
  if (ps.peek_group(Delimiter::None)) {
    ParseStream inner = ps.group_contents();
    // Nested invisible groups recurse through this function, so the stack budget is checked at
    // each level before going deeper.
    if (inner.out_of_stack()) return ps.too_deep();
    FW_ASSIGN(ExprPath expr, parse_expr_path(inner));
    FW_TRY(inner.expect_end());
    ps.bump();
    // Only the outer range is widened to the group; `expr.path.range` still points at the path
    // inside.
    expr.range = ps.since(start);
    return expr;
  }
  ExprPath expr;
  FW_ASSIGN(expr.attrs, parse_outer_attrs(ps));
  // Taken after the attributes, so they count in `expr.range` but not in the path's own range.
  const std::uint32_t path_start = ps.pos();
  if (ps.peek_punct('<')) {
    FW_TRY(
        detail::parse_qself_path(ps, detail::PathStyle::Expr, expr.qself, expr.path, path_start));
  } else {
    FW_TRY(detail::parse_path_into(ps, detail::PathStyle::Expr, expr.path));
  }
  expr.range = ps.since(start);
  return expr;
}

Result<PathArguments> parse_opt_turbofish(ParseStream& ps) {
  if (!detail::peek_colon2(ps)) {
    PathArguments none;
    none.range = ps.since(ps.pos());
    return none;
  }
  if (!ps.peek_raw(2).is_punct('<')) {
    // The fork places the error on the token after the `::` while `ps` stays in front of it.
    ParseStream after = ps.fork();
    after.bump_n(2);
    return after.error_expected_punct(messages::expected_punct('<'));
  }
  PathArguments args;
  // Starts at the `::`, which this call consumes as well, so `args.range` includes it.
  FW_TRY(detail::parse_angle_arguments_into(ps, args));
  return args;
}

}  // namespace fw
