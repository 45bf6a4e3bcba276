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

#include "tokens/chars.h"
#include "tokens/token.h"

namespace fw {

// A named argument. It only points at what the caller passes, a stream or
// one token, so it costs nothing to build and to drop: it lives no longer
// than the call to `quote` it is written in, as its temporaries do. Where
// the template names it, its tokens are copied; a large temporary stream
// (a moved one: no one reads it after the call) named once may instead
// become the output's array, with the tokens written before it moved in
// front, so that a long list of arms is not copied into a fresh array at
// every template that wraps it.
class QuoteArg {
 public:
  QuoteArg(std::string_view n, const TokenStream& ts) : name(n), stream_(&ts) {}
  QuoteArg(std::string_view n, TokenStream&& ts) : name(n), stream_(&ts), owned_(&ts) {}
  QuoteArg(std::string_view n, const Token& t) : name(n), token_(&t) {}
  QuoteArg(const QuoteArg&) = delete;
  QuoteArg& operator=(const QuoteArg&) = delete;

  std::string_view name;

  void append_to(TokenStream& out) const {
    if (stream_)
      extend(out, *stream_);
    else
      out.push_back(*token_);
  }
  std::size_t size() const { return stream_ ? stream_->size() : 1; }
  TokenStream* owned() const { return owned_; }

 private:
  const TokenStream* stream_ = nullptr;
  TokenStream* owned_ = nullptr;
  const Token* token_ = nullptr;
};

// A template's text: a string literal, which the tokens it writes point
// into instead of copying their text. How many tokens it writes, its
// arguments aside, is counted at compile time, so that its output is sized
// before it is filled.
class Template {
 public:
  consteval Template(const char* text) : text_(text), tokens_(count_tokens(text_)) {}
  std::string_view text() const { return text_; }
  // The tokens written if no word named an argument (each such word counts one).
  std::size_t tokens() const { return tokens_; }

 private:
  static consteval std::size_t count_tokens(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size();) {
      if (text[i] == ' ' || text[i] == '\n') {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < text.size() && text[j] != ' ' && text[j] != '\n') ++j;
      const char c = text[i];
      const bool word = is_ascii_ident_continue(c);
      if (c == '\'' && j - i > 1)
        n += 2;  // a lifetime: its quote and its name
      else if (word)
        n += 1;  // an identifier, raw or not, a number
      else
        n += j - i;  // a delimiter, or punctuation, one token per character
      i = j;
    }
    return n;
  }

  std::string_view text_;
  std::size_t tokens_;
};

TokenStream quote(Span span, Template tmpl, std::initializer_list<QuoteArg> args = {});

// Appends the quoted tokens to `out`.
void quote_into(TokenStream& out, Span span, Template tmpl,
                std::initializer_list<QuoteArg> args = {});

}  // namespace fw
