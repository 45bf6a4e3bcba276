// Builds token streams from template text written the way generated code
// is written in our docs and tests: tokens separated by blanks, `( )`,
// `[ ]`, `{ }` as groups, a run of punctuation such as `::` or `=>` as
// joint punctuation, `'a` as a lifetime, `r#x` as a raw identifier.
// A word that names one of the arguments is replaced by that argument's
// tokens, which keep their own spans; every token the template itself
// writes gets the one span given.
//
//   quote(span, "impl IMPL_GENERICS :: core :: fmt :: Display for NAME",
//         {{"IMPL_GENERICS", generics}, {"NAME", name}})
#pragma once

#include <initializer_list>
#include <string_view>

#include "tokens/token.h"

namespace fw {

struct QuoteArg {
  std::string_view name;
  TokenStream tokens;

  QuoteArg(std::string_view n, TokenStream ts) : name(n), tokens(std::move(ts)) {}
  QuoteArg(std::string_view n, TokenTree tt) : name(n), tokens{std::move(tt)} {}
};

TokenStream quote(Span span, std::string_view tmpl, std::initializer_list<QuoteArg> args = {});

// Appends the quoted tokens to `out`.
void quote_into(TokenStream& out, Span span, std::string_view tmpl,
                std::initializer_list<QuoteArg> args = {});

}  // namespace fw
