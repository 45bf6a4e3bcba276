#include "builder/quote.h"

#include <vector>

#include "syntax/result.h"

namespace fw {

namespace {

bool is_ident_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The index of the argument named `word`, or -1.
int find_arg(std::string_view word, std::initializer_list<QuoteArg> args) {
  int i = 0;
  for (const QuoteArg& a : args) {
    if (a.name == word) return i;
    ++i;
  }
  return -1;
}

// Makes room for `more` trees, growing geometrically: `out` may be the
// stream a generator appends one arm per variant to.
void reserve_more(TokenStream& out, std::size_t more) {
  const std::size_t need = out.size() + more;
  if (need > out.capacity()) out.reserve(need > 2 * out.capacity() ? need : 2 * out.capacity());
}

bool is_blank(char c) { return c == ' ' || c == '\n'; }

// Calls `f(word)` for each blank-separated word of the template.
template <class F>
void for_each_word(std::string_view tmpl, F&& f) {
  std::size_t i = 0;
  while (i < tmpl.size()) {
    if (is_blank(tmpl[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < tmpl.size() && !is_blank(tmpl[j])) ++j;
    f(tmpl.substr(i, j - i));
    i = j;
  }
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

void QuoteArg::append_to(TokenStream& out, bool last) const {
  if (kept_ == &out)  // quoting a stream into itself: read it before it grows
    extend(out, TokenStream(*kept_));
  else if (kept_)
    extend(out, *kept_);
  else if (last)
    extend(out, std::move(owned_));
  else
    extend(out, owned_);
}

void quote_into(TokenStream& out, Span span, std::string_view tmpl,
                std::initializer_list<QuoteArg> args) {
  // Open groups are kept as streams on a stack and attached when closed,
  // so no pointer into a growing vector is ever held.
  std::vector<std::pair<Delimiter, TokenStream>> stack;
  auto current = [&]() -> TokenStream& { return stack.empty() ? out : stack.back().second; };

  // A first pass counts how often the template names each argument, so
  // that an owned argument is moved at its last use and copied before, and
  // how many trees each group (slot 0: the top level) receives, so that
  // every stream is allocated once.
  constexpr std::size_t kMaxArgs = 16, kMaxGroups = 64, kMaxDepth = 16;
  if (args.size() > kMaxArgs) internal_error("template with too many arguments");
  unsigned uses[kMaxArgs] = {};
  std::size_t sizes[kMaxGroups + 1] = {};
  std::size_t open[kMaxDepth + 1] = {0};
  std::size_t depth = 0, groups = 0;
  for_each_word(tmpl, [&](std::string_view word) {
    std::size_t& here = sizes[open[depth]];
    char c = word[0];
    if (word.size() == 1 && (c == '(' || c == '[' || c == '{')) {
      ++here;
      if (groups == kMaxGroups || depth == kMaxDepth) internal_error("template too large");
      open[++depth] = ++groups;
    } else if (word.size() == 1 && (c == ')' || c == ']' || c == '}')) {
      if (depth > 0) --depth;  // an unbalanced template is reported below
    } else if (int a = find_arg(word, args); a >= 0) {
      ++uses[a];
      here += (args.begin() + a)->size();
    } else if (c == '\'' || !(is_ident_char(c) || (word.size() > 2 && word.substr(0, 2) == "r#"))) {
      here += word.size();  // a lifetime is two tokens, punctuation one per character
    } else {
      ++here;
    }
  });
  reserve_more(out, sizes[0]);
  std::size_t next_group = 0;

  for_each_word(tmpl, [&](std::string_view word) {
    char c = word[0];
    if (word.size() == 1 && (c == '(' || c == '[' || c == '{')) {
      stack.emplace_back(delimiter_of(c), TokenStream{});
      stack.back().second.reserve(sizes[++next_group]);
      return;
    }
    if (word.size() == 1 && (c == ')' || c == ']' || c == '}')) {
      if (stack.empty() || stack.back().first != delimiter_of(c))
        internal_error("malformed template: a closing delimiter without its opening one");
      auto [d, inner] = std::move(stack.back());
      stack.pop_back();
      current().push_back(TokenTree::group(d, std::move(inner), span));
      return;
    }
    if (int a = find_arg(word, args); a >= 0) {
      (args.begin() + a)->append_to(current(), --uses[a] == 0);
      return;
    }
    if (c == '\'' && word.size() > 1) {  // lifetime
      current().push_back(TokenTree::punct('\'', Spacing::Joint, span));
      current().push_back(TokenTree::ident(word.substr(1), span));
      return;
    }
    if (word.size() > 2 && word.substr(0, 2) == "r#") {
      current().push_back(TokenTree::ident(word.substr(2), span, true));
      return;
    }
    if (c >= '0' && c <= '9') {
      current().push_back(TokenTree::literal(word, span));
      return;
    }
    if (is_ident_char(c)) {
      current().push_back(TokenTree::ident(word, span));
      return;
    }
    for (size_t k = 0; k < word.size(); ++k) {
      Spacing s = k + 1 < word.size() ? Spacing::Joint : Spacing::Alone;
      current().push_back(TokenTree::punct(word[k], s, span));
    }
  });
  if (!stack.empty()) internal_error("malformed template: an opening delimiter left unclosed");
}

TokenStream quote(Span span, std::string_view tmpl, std::initializer_list<QuoteArg> args) {
  TokenStream out;
  quote_into(out, span, tmpl, args);
  return out;
}

}  // namespace fw
