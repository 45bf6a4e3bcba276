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
//
// An UPPER_SNAKE_CASE word of two or more characters is a placeholder, and
// the call must supply it. A template is checked as the engine compiles:
// one whose delimiters do not balance, or nest deeper than `kMaxDepth`, and
// an argument name that is not one word, do not compile. Whether the call
// supplies every placeholder and names no argument the template lacks is
// checked where the template runs (the names are run-time values there),
// as an internal error, so every test that runs it fails loudly.
#pragma once

#include <initializer_list>

#include "tokens/chars.h"
#include "tokens/str.h"
#include "tokens/token.h"

namespace fw {

// Whether a word of a template is a placeholder: two or more capital
// letters, digits and `_`, starting with a letter (`BODY`, `TY_GENERICS`;
// `T` and `Self` are words).
constexpr bool is_placeholder(Str word) {
  if (word.size() < 2 || !(word[0] >= 'A' && word[0] <= 'Z')) return false;
  for (char c : word)
    if (!((c >= 'A' && c <= 'Z') || is_ascii_digit(c) || c == '_')) return false;
  return true;
}

// The name of an argument: one word of the template, normally a
// placeholder; any other word (`request`) is replaced too, which gives that
// one word a span of its own. A string literal, checked as it compiles.
class QuoteName {
 public:
  consteval QuoteName(const char* text) : text_(text), placeholder_(is_placeholder(text_)) {
    if (text_.empty()) argument_name_is_not_one_word();
    for (char c : text_)
      if (c == ' ' || c == '\n') argument_name_is_not_one_word();
  }
  Str text() const { return text_; }
  bool placeholder() const { return placeholder_; }

 private:
  // Never defined: called only in a failing constant evaluation, where it
  // is the compiler's message.
  static void argument_name_is_not_one_word();

  Str text_;
  bool placeholder_;
};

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
  QuoteArg(QuoteName n, const TokenStream& ts) : name(n), stream_(&ts) {}
  QuoteArg(QuoteName n, TokenStream&& ts) : name(n), stream_(&ts), owned_(&ts) {}
  QuoteArg(QuoteName n, const Token& t) : name(n), token_(&t) {}
  QuoteArg(const QuoteArg&) = delete;
  QuoteArg& operator=(const QuoteArg&) = delete;

  QuoteName name;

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
// into instead of copying their text. It is read once as it compiles: its
// delimiters must balance, and how many tokens it writes (its arguments
// aside) and how many placeholders it has are counted, so that its output is
// sized before it is filled and its arguments can be checked in one compare.
class Template {
 public:
  // How deep a template's own delimiters may nest: the builder keeps the
  // open ones in an array of this size.
  static constexpr std::size_t kMaxDepth = 16;

  consteval Template(const char* text) : text_(text) { read(); }
  Str text() const { return text_; }
  // The tokens written if no word named an argument (each such word counts one).
  std::size_t tokens() const { return tokens_; }
  // The words that are placeholders, each use counted.
  std::size_t placeholders() const { return placeholders_; }

 private:
  // Never defined: called only in a failing constant evaluation, where the
  // function's name is the compiler's message.
  static void template_closes_a_delimiter_it_did_not_open();
  static void template_leaves_a_delimiter_unclosed();
  static void template_nests_delimiters_too_deep();

  static consteval char closing(char open) { return open == '(' ? ')' : open == '[' ? ']' : '}'; }

  consteval void read() {
    char open[kMaxDepth] = {};
    std::size_t depth = 0;
    for (std::size_t i = 0; i < text_.size();) {
      if (text_[i] == ' ' || text_[i] == '\n') {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < text_.size() && text_[j] != ' ' && text_[j] != '\n') ++j;
      const Str word = text_.substr(i, j - i);
      const char c = word[0];
      if (word.size() == 1 && (c == '(' || c == '[' || c == '{')) {
        if (depth == kMaxDepth) template_nests_delimiters_too_deep();
        open[depth++] = c;
      } else if (word.size() == 1 && (c == ')' || c == ']' || c == '}')) {
        if (depth == 0 || closing(open[depth - 1]) != c)
          template_closes_a_delimiter_it_did_not_open();
        --depth;
      }
      if (is_placeholder(word)) ++placeholders_;
      if (c == '\'' && word.size() > 1)
        tokens_ += 2;  // a lifetime: its quote and its name
      else if (is_ascii_ident_continue(c))
        tokens_ += 1;  // an identifier, raw or not, a number
      else
        tokens_ += word.size();  // a delimiter, or punctuation, one token per character
      i = j;
    }
    if (depth != 0) template_leaves_a_delimiter_unclosed();
  }

  Str text_;
  std::uint32_t tokens_ = 0;
  std::uint32_t placeholders_ = 0;
};

TokenStream quote(Span span, Template tmpl, std::initializer_list<QuoteArg> args = {});

// Appends the quoted tokens to `out`.
void quote_into(TokenStream& out, Span span, Template tmpl,
                std::initializer_list<QuoteArg> args = {});

}  // namespace fw
