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

// A named argument, read where the caller holds it: a stream or token the
// caller keeps is copied where the template names it; a temporary (a nested
// quote, a moved stream, a single token) is moved into the output at the
// template's last use of its name. It only points, so that it costs
// nothing to build and to drop: it lives no longer than the call to
// `quote` it is written in, as its temporaries do.
class QuoteArg {
 public:
  QuoteArg(std::string_view n, const TokenStream& ts) : name(n), p_(&ts), kind_(Kind::KeptStream) {}
  QuoteArg(std::string_view n, TokenStream&& ts) : name(n), p_(&ts), kind_(Kind::OwnedStream) {}
  QuoteArg(std::string_view n, const TokenTree& tt) : name(n), p_(&tt), kind_(Kind::KeptTree) {}
  QuoteArg(std::string_view n, TokenTree&& tt) : name(n), p_(&tt), kind_(Kind::OwnedTree) {}
  QuoteArg(const QuoteArg&) = delete;
  QuoteArg& operator=(const QuoteArg&) = delete;

  std::string_view name;

  // Appends the argument to `out`; `last` when the template names it no more.
  void append_to(TokenStream& out, bool last) const;
  std::size_t size() const {
    return kind_ == Kind::KeptStream || kind_ == Kind::OwnedStream
               ? static_cast<const TokenStream*>(p_)->size()
               : 1;
  }

 private:
  enum class Kind : unsigned char { KeptStream, OwnedStream, KeptTree, OwnedTree };
  const void* p_;
  Kind kind_;
};

// A template's text: a string literal, which the tokens it writes point
// into instead of copying their text.
class Template {
 public:
  consteval Template(const char* text) : text_(text) {}
  std::string_view text() const { return text_; }

 private:
  std::string_view text_;
};

TokenStream quote(Span span, Template tmpl, std::initializer_list<QuoteArg> args = {});

// Appends the quoted tokens to `out`.
void quote_into(TokenStream& out, Span span, Template tmpl,
                std::initializer_list<QuoteArg> args = {});

}  // namespace fw
