#include "builder/quote.h"

#include "syntax/result.h"

namespace fw::quote_detail {
namespace {

// Small helpers are `inline`: at -Og, the level users build the engine at,
// g++ inlines nothing else, and this loop runs for every word of every
// template.
inline bool is_blank(char c) { return c == ' ' || c == '\n'; }

inline bool same(const char* a, const char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// Makes room for `more` tokens, growing geometrically: `out` may be the
// stream a generator appends one arm per variant to.
void reserve_more(TokenStream& out, std::size_t more) {
  const std::size_t need = out.size() + more;
  if (need > out.capacity()) out.reserve(need > 2 * out.capacity() ? need : 2 * out.capacity());
}

// Whether [p, end) of a template names `name` as a word.
bool names(const char* p, const char* end, std::string_view name) {
  while (p < end) {
    while (p < end && is_blank(*p)) ++p;
    const char* word = p;
    while (p < end && !is_blank(*p)) ++p;
    if (static_cast<std::size_t>(p - word) == name.size() && same(word, name.data(), name.size()))
      return true;
  }
  return false;
}

Delimiter delimiter_of(char c) {
  switch (c) {
    case '(':
    case ')': return Delimiter::Parenthesis;
    case '[':
    case ']': return Delimiter::Bracket;
    default: return Delimiter::Brace;
  }
}

}  // namespace
}  // namespace fw::quote_detail

namespace fw {

void quote_into(TokenStream& out, Span span, Template tmpl, std::initializer_list<QuoteArg> args) {
  using namespace quote_detail;
  // One pass over the words, appending as it goes. Every token the
  // template writes is this one with its kind and text set.
  constexpr std::size_t kMaxDepth = 16;
  Token proto;
  proto.span = span;
  Delimiter open[kMaxDepth];
  std::size_t depth = 0;
  std::size_t most = tmpl.tokens();
  for (const QuoteArg& a : args) most += a.size();  // exact unless an argument is used twice
  reserve_more(out, most);
  const std::string_view text = tmpl.text();
  const char* const end = text.data() + text.size();
  for (const char* i = text.data(); i < end;) {
    if (is_blank(*i)) {
      ++i;
      continue;
    }
    const char* const p = i;
    while (i < end && !is_blank(*i)) ++i;
    const auto n = static_cast<std::uint32_t>(i - p);
    const char c = p[0];
    Token t = proto;
    if (n == 1 && (c == '(' || c == '[' || c == '{')) {
      if (depth == kMaxDepth) internal_error("template too large");
      t.kind = Token::Kind::Open;
      t.delimiter = open[depth++] = delimiter_of(c);
      out.push_back(t);
      continue;
    }
    if (n == 1 && (c == ')' || c == ']' || c == '}')) {
      if (depth == 0 || open[depth - 1] != delimiter_of(c))
        internal_error("malformed template: a closing delimiter without its opening one");
      t.kind = Token::Kind::Close;
      t.delimiter = open[--depth];
      out.push_back(t);
      continue;
    }
    const QuoteArg* arg = nullptr;
    for (const QuoteArg& a : args) {
      if (a.name.size() == n && same(a.name.data(), p, n)) {
        arg = &a;
        break;
      }
    }
    if (arg) {
      TokenStream* owned = arg->owned();
      if (owned && takes_over(out.size(), owned->size()) && !names(i, end, arg->name)) {
        TokenStream head = std::move(out);
        out = std::move(*owned);
        out.prepend(head.data(), head.size(), tmpl.tokens());
      } else {
        arg->append_to(out);
      }
      continue;
    }
    if (c == '\'' && n > 1) {  // lifetime
      t.kind = Token::Kind::Punct;
      t.text = Text::of_char('\'');
      t.spacing = Spacing::Joint;
      out.push_back(t);
      t = proto;
      t.kind = Token::Kind::Ident;
      t.text = Text::fixed({p + 1, n - 1});
    } else if (n > 2 && c == 'r' && p[1] == '#') {
      t.kind = Token::Kind::Ident;
      t.text = Text::fixed({p + 2, n - 2});
      t.raw = true;
    } else if (is_ascii_digit(c)) {
      t.kind = Token::Kind::Literal;
      t.text = Text::fixed({p, n});
    } else if (is_ascii_ident_continue(c)) {
      t.kind = Token::Kind::Ident;
      t.text = Text::fixed({p, n});
    } else {
      t.kind = Token::Kind::Punct;
      for (std::uint32_t k = 0; k + 1 < n; ++k) {
        t.text = Text::fixed({p + k, 1});
        t.spacing = Spacing::Joint;
        out.push_back(t);
      }
      t.text = Text::fixed({p + n - 1, 1});
      t.spacing = Spacing::Alone;
    }
    out.push_back(t);
  }
  if (depth != 0) internal_error("malformed template: an opening delimiter left unclosed");
}

TokenStream quote(Span span, Template tmpl, std::initializer_list<QuoteArg> args) {
  TokenStream out;
  quote_into(out, span, tmpl, args);
  return out;
}

}  // namespace fw
