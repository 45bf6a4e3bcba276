#include "derive/unraw.h"

#include "syntax/parse.h"

namespace fw::unraw_detail {
namespace {

// Reserved words that cannot be written raw either; as locals they keep
// their plain form.
constexpr Str NO_RAW_FORM[5] = {"_", "super", "self", "Self", "crate"};

bool has_raw_form(Str text) {
  for (Str w : NO_RAW_FORM)
    if (w == text) return false;
  return true;
}

// A keyword in at least one edition: the reserved words, and `gen`, which
// only edition 2024 reserves (the parser reads it as an identifier).
bool is_keyword_in_some_edition(Str text) { return is_reserved_word(text) || text == "gen"; }

}  // namespace
}  // namespace fw::unraw_detail

namespace fw {

Result<IdentUnraw> IdentUnraw::parse(ParseStream& ps) {
  FW_ASSIGN(Ident ident, parse_ident_any(ps));
  return IdentUnraw(std::move(ident));
}

Ident IdentUnraw::to_local() const {
  Ident local{ident_.text, ident_.raw && unraw_detail::has_raw_form(ident_.text), ident_.span};
  if (unraw_detail::is_keyword_in_some_edition(local.text) &&
      unraw_detail::has_raw_form(local.text)) {
    local.raw = true;
    local.span = Span::call_site();
  }
  return local;
}

Span MemberUnraw::span() const {
  if (is_named()) return ident().span();
  return index_span_;
}

String MemberUnraw::display() const {
  if (is_named()) return ident().display();
  return decimal(index());
}

Token MemberUnraw::to_token() const {
  if (is_named()) return ident().to_local().token();
  return Token::unsuffixed(index(), index_span_);
}

Ident MemberUnraw::local() const {
  if (is_named()) return ident().to_local();
  return positional_local(index(), span());
}

Ident positional_local(std::uint32_t index, Span span) {
  return Ident{Text("_" + decimal(index)), false, span};
}

bool operator==(const MemberUnraw& a, const MemberUnraw& b) {
  if (a.is_named() != b.is_named()) return false;
  if (a.is_named()) return a.ident() == b.ident();
  return a.index() == b.index();
}

}  // namespace fw
