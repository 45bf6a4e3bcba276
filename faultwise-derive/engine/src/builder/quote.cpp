#include "builder/quote.h"

#include "syntax/result.h"
#include "tokens/str.h"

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
bool names(const char* p, const char* end, Str name) {
  while (p < end) {
    while (p < end && is_blank(*p)) ++p;
    const char* word = p;
    while (p < end && !is_blank(*p)) ++p;
    if (static_cast<std::size_t>(p - word) == name.size() && same(word, name.data(), name.size()))
      return true;
  }
  return false;
}

// Why the arguments of a call and the placeholders of its template differ:
// the first placeholder no argument supplies, or the first argument no word
// names. Only called once they are known to differ.
[[noreturn]] void mismatched_arguments(Str text, std::initializer_list<QuoteArg> args) {
  const char* const end = text.data() + text.size();
  for (const char* p = text.data(); p < end;) {
    while (p < end && is_blank(*p)) ++p;
    const char* word = p;
    while (p < end && !is_blank(*p)) ++p;
    const Str w(word, static_cast<std::size_t>(p - word));
    if (!is_placeholder(w)) continue;
    bool supplied = false;
    for (const QuoteArg& a : args) supplied = supplied || a.name.text() == w;
    if (!supplied) internal_error("template placeholder " + w + " has no argument: " + text);
  }
  for (const QuoteArg& a : args) {
    if (!names(text.data(), end, a.name.text()))
      internal_error("quote argument " + a.name.text() + " is not a word of its template: " + text);
  }
  internal_error("template arguments and placeholders differ: " + text);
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
  // template writes is this one with its kind and text set. The template
  // balances its delimiters (checked as it compiled), so the stack of open
  // ones only gives each closing token its delimiter.
  Token proto;
  proto.span = span;
  Delimiter open[Template::kMaxDepth];
  std::size_t depth = 0;
  std::size_t most = tmpl.tokens();
  for (const QuoteArg& a : args) most += a.size();  // exact unless an argument is used twice
  reserve_more(out, most);
  // Which arguments a word named (one bit each), and how many placeholder
  // words named one: every placeholder supplied and every argument named
  // is then one comparison at the end.
  std::uint64_t named = 0;
  std::size_t placeholders_named = 0;
  if (args.size() > 64) internal_error("more than 64 arguments to one template");
  const Str text = tmpl.text();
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
      t.kind = Token::Kind::Open;
      t.delimiter = open[depth++] = delimiter_of(c);
      out.push_back(t);
      continue;
    }
    if (n == 1 && (c == ')' || c == ']' || c == '}')) {
      t.kind = Token::Kind::Close;
      t.delimiter = open[--depth];
      out.push_back(t);
      continue;
    }
    const QuoteArg* arg = nullptr;
    std::size_t k = 0;
    for (const QuoteArg& a : args) {
      const Str name = a.name.text();
      if (name.size() == n && same(name.data(), p, n)) {
        arg = &a;
        named |= std::uint64_t{1} << k;
        placeholders_named += a.name.placeholder();
        break;
      }
      ++k;
    }
    if (arg) {
      TokenStream* owned = arg->owned();
      if (owned && takes_over(out.size(), owned->size()) && !names(i, end, arg->name.text())) {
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
  const std::uint64_t all =
      args.size() == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << args.size()) - 1;
  if (named != all || placeholders_named != tmpl.placeholders()) mismatched_arguments(text, args);
}

TokenStream quote(Span span, Template tmpl, std::initializer_list<QuoteArg> args) {
  TokenStream out;
  quote_into(out, span, tmpl, args);
  return out;
}

}  // namespace fw
