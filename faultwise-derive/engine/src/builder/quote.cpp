#include "builder/quote.h"

#include "syntax/result.h"

namespace fw::quote_detail {
namespace {

// Small helpers are `inline`: at -Og, the level users build the engine at,
// g++ inlines nothing else, and this loop runs for every word of every
// template.
inline bool is_ident_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

inline bool is_blank(char c) { return c == ' ' || c == '\n'; }

inline bool same(const char* a, const char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// Makes room for `more` trees, growing geometrically: `out` may be the
// stream a generator appends one arm per variant to.
void reserve_more(TokenStream& out, std::size_t more) {
  const std::size_t need = out.size() + more;
  if (need > out.capacity()) out.reserve(need > 2 * out.capacity() ? need : 2 * out.capacity());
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

// One word of a template, read once by the first pass.
struct Word {
  enum Kind : std::uint8_t { Open, Close, Arg, Leaf };
  const char* p;
  std::uint32_t n;
  Kind kind;
  std::uint8_t arg;  // Arg: its index
};

}  // namespace
}  // namespace fw::quote_detail

namespace fw {

void QuoteArg::append_to(TokenStream& out, bool last) const {
  switch (kind_) {
    case Kind::KeptStream: {
      const TokenStream& kept = *static_cast<const TokenStream*>(p_);
      if (&kept == &out)  // quoting a stream into itself: read it before it grows
        extend(out, TokenStream(kept));
      else
        extend(out, kept);
      return;
    }
    case Kind::OwnedStream: {
      // The caller's temporary, which no one reads after the template.
      auto& owned = *const_cast<TokenStream*>(static_cast<const TokenStream*>(p_));
      if (last)
        extend(out, std::move(owned));
      else
        extend(out, owned);
      return;
    }
    case Kind::KeptTree: out.push_back(*static_cast<const TokenTree*>(p_)); return;
    case Kind::OwnedTree: {
      auto& owned = *const_cast<TokenTree*>(static_cast<const TokenTree*>(p_));
      if (last)
        out.push_back(std::move(owned));
      else
        out.push_back(owned);
      return;
    }
  }
}

void quote_into(TokenStream& out, Span span, Template tmpl, std::initializer_list<QuoteArg> args) {
  using namespace quote_detail;
  // The first pass splits the template into words and classifies them,
  // counts how often the template names each argument, so that an owned
  // argument is moved at its last use and copied before, and how many
  // trees each group (slot 0: the top level) receives, so that every
  // stream is allocated once.
  constexpr std::size_t kMaxArgs = 16, kMaxGroups = 64, kMaxDepth = 16, kMaxWords = 256;
  if (args.size() > kMaxArgs) internal_error("template with too many arguments");
  const QuoteArg* const arg0 = args.begin();
  const std::size_t nargs = args.size();
  Word words[kMaxWords];
  std::size_t nwords = 0;
  // Filled as far as used: zeroing them whole would cost more than a
  // small template's words.
  unsigned uses[kMaxArgs];
  for (std::size_t a = 0; a < nargs; ++a) uses[a] = 0;
  std::size_t sizes[kMaxGroups + 1];
  sizes[0] = 0;
  std::size_t open[kMaxDepth + 1] = {0};
  std::size_t depth = 0, groups = 0;
  const std::string_view text = tmpl.text();
  const char* const end = text.data() + text.size();
  for (const char* i = text.data(); i < end;) {
    if (is_blank(*i)) {
      ++i;
      continue;
    }
    const char* j = i;
    while (j < end && !is_blank(*j)) ++j;
    if (nwords == kMaxWords) internal_error("template too large");
    Word& w = words[nwords++];
    w.p = i;
    w.n = static_cast<std::uint32_t>(j - i);
    i = j;
    std::size_t& here = sizes[open[depth]];
    const char c = w.p[0];
    if (w.n == 1 && (c == '(' || c == '[' || c == '{')) {
      w.kind = Word::Open;
      ++here;
      if (groups == kMaxGroups || depth == kMaxDepth) internal_error("template too large");
      open[++depth] = ++groups;
      sizes[groups] = 0;
      continue;
    }
    if (w.n == 1 && (c == ')' || c == ']' || c == '}')) {
      w.kind = Word::Close;
      if (depth > 0) --depth;  // an unbalanced template is reported below
      continue;
    }
    w.kind = Word::Leaf;
    for (std::size_t a = 0; a < nargs; ++a) {
      const std::string_view name = arg0[a].name;
      if (name.size() == w.n && same(name.data(), w.p, w.n)) {
        w.kind = Word::Arg;
        w.arg = static_cast<std::uint8_t>(a);
        ++uses[a];
        here += arg0[a].size();
        break;
      }
    }
    if (w.kind == Word::Arg) continue;
    if (c == '\'' && w.n > 1)
      here += 2;  // a lifetime
    else if (is_ident_char(c) || (w.n > 2 && c == 'r' && w.p[1] == '#'))
      ++here;
    else
      here += w.n;  // punctuation, one per character
  }
  reserve_more(out, sizes[0]);

  // Open groups are filled aside and attached when closed, so no pointer
  // into a growing stream is ever held.
  TokenStream inner[kMaxDepth];
  Delimiter delims[kMaxDepth];
  std::size_t level = 0, next_group = 0;
  for (std::size_t k = 0; k < nwords; ++k) {
    const Word& w = words[k];
    TokenStream& current = level == 0 ? out : inner[level - 1];
    switch (w.kind) {
      case Word::Open:
        delims[level] = delimiter_of(w.p[0]);
        inner[level].reserve(sizes[++next_group]);
        ++level;
        continue;
      case Word::Close: {
        if (level == 0 || delims[level - 1] != delimiter_of(w.p[0]))
          internal_error("malformed template: a closing delimiter without its opening one");
        --level;
        TokenStream& parent = level == 0 ? out : inner[level - 1];
        parent.push_back(TokenTree::group(delims[level], std::move(inner[level]), span));
        continue;
      }
      case Word::Arg: arg0[w.arg].append_to(current, --uses[w.arg] == 0); continue;
      case Word::Leaf: break;
    }
    const char c = w.p[0];
    if (c == '\'' && w.n > 1) {  // lifetime
      current.push_back(TokenTree::punct('\'', Spacing::Joint, span));
      current.push_back(TokenTree::ident(Text::fixed({w.p + 1, w.n - 1}), span));
    } else if (w.n > 2 && c == 'r' && w.p[1] == '#') {
      current.push_back(TokenTree::ident(Text::fixed({w.p + 2, w.n - 2}), span, true));
    } else if (c >= '0' && c <= '9') {
      current.push_back(TokenTree::literal(Text::fixed({w.p, w.n}), span));
    } else if (is_ident_char(c)) {
      current.push_back(TokenTree::ident(Text::fixed({w.p, w.n}), span));
    } else {
      for (std::size_t i = 0; i < w.n; ++i) {
        Spacing sp = i + 1 < w.n ? Spacing::Joint : Spacing::Alone;
        current.push_back(TokenTree::punct(w.p[i], sp, span));
      }
    }
  }
  if (level != 0) internal_error("malformed template: an opening delimiter left unclosed");
}

TokenStream quote(Span span, Template tmpl, std::initializer_list<QuoteArg> args) {
  TokenStream out;
  quote_into(out, span, tmpl, args);
  return out;
}

}  // namespace fw
