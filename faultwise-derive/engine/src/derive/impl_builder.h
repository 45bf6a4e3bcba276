// The frame of every impl the derive writes, written once: where generated
// code sits (the call site, or a user's token resolved there), the impl
// header with its lint attribute, and the signatures of the methods the
// generators and the fallback fill in.
#pragma once

#include "derive/generics.h"
#include "syntax/tree.h"
#include "tokens/token.h"

namespace fw {

inline constexpr Span kCallSite = Span::call_site();
inline Token call_site_word(const char* text) { return Token::ident(text, kCallSite); }
// A user token's location with call-site name resolution: generated code
// quoted at an attribute or field (for the location of its errors) must
// still find `self`, its own locals and `::core` / `::faultwise` as code
// written at the derive does, whatever macro or edition wrote that token.
inline Span located_at(Span user) { return user.resolved_at(kCallSite); }
// The item's name as impl headers write it: at the user's name, resolved
// at the call site.
Ident call_site_ident(const Ident& ident);

// What every impl header names: the item and its generics split.
struct ImplTarget {
  ImplTarget(const Ident& item_ident, const Generics& item_generics);

  const Generics& generics;
  Token item;
  SplitGenerics split;
};

// `# [ automatically_derived ] impl IMPL_GENERICS TRAIT for ITEM TY_GENERICS
// WHERE_CLAUSE { BODY }`, the words of the template at `at`.
TokenStream impl_block(Span at, TokenStream trait, const ImplTarget& target,
                       TokenStream where_clause, TokenStream body);

// The two traits the derive implements, each behind the lint attribute
// every derived trait impl carries, at the call site.
TokenStream error_trait_impl(const ImplTarget& target, TokenStream where_clause,
                             TokenStream methods);
TokenStream display_trait_impl(const ImplTarget& target, TokenStream where_clause,
                               TokenStream fmt_method);
// Without `provide`: the runtime's `ReadBacktrace`, whose one method
// `fn faultwise_read_backtrace ( & self ) { BODY }` reads the backtrace
// fields, under the item's own where-clause.
TokenStream read_backtrace_trait_impl(const ImplTarget& target, TokenStream body);

// The methods, by their signatures; `body` is what goes between the braces.
// `source` imports `AsDynError` before its body.
TokenStream source_method(TokenStream body);
TokenStream provide_method(TokenStream body);
// `fmt` takes the formatter as `formatter`, which its body writes to
// (`formatter_name` in expand_helpers.h; the fallback, which binds no
// field, uses `kFormatter`).
TokenStream fmt_method(const Token& formatter, TokenStream body);
inline constexpr const char* kFormatter = "__formatter";

}  // namespace fw
