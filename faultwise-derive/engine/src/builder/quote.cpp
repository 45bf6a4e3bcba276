#include "builder/quote.h"

#include <vector>

namespace fw {

namespace {

bool is_ident_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

const QuoteArg* find_arg(std::string_view word, std::initializer_list<QuoteArg> args) {
  for (const QuoteArg& a : args)
    if (a.name == word) return &a;
  return nullptr;
}

Delimiter delimiter_of(char c) {
  switch (c) {
    case '(': case ')': return Delimiter::Parenthesis;
    case '[': case ']': return Delimiter::Bracket;
    default: return Delimiter::Brace;
  }
}

}  // namespace

void quote_into(TokenStream& out, Span span, std::string_view tmpl,
                std::initializer_list<QuoteArg> args) {
  // Open groups are kept as streams on a stack and attached when closed,
  // so no pointer into a growing vector is ever held.
  std::vector<std::pair<Delimiter, TokenStream>> stack;
  auto current = [&]() -> TokenStream& { return stack.empty() ? out : stack.back().second; };

  size_t i = 0;
  while (i < tmpl.size()) {
    if (tmpl[i] == ' ' || tmpl[i] == '\n') {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < tmpl.size() && tmpl[j] != ' ' && tmpl[j] != '\n') ++j;
    std::string_view word = tmpl.substr(i, j - i);
    i = j;

    char c = word[0];
    if (word.size() == 1 && (c == '(' || c == '[' || c == '{')) {
      stack.emplace_back(delimiter_of(c), TokenStream{});
      continue;
    }
    if (word.size() == 1 && (c == ')' || c == ']' || c == '}')) {
      if (stack.empty() || stack.back().first != delimiter_of(c))
        internal_error("malformed template: a closing delimiter without its opening one");
      auto [d, inner] = std::move(stack.back());
      stack.pop_back();
      current().push_back(TokenTree::group(d, std::move(inner), span));
      continue;
    }
    if (const QuoteArg* a = find_arg(word, args)) {
      extend(current(), a->tokens);
      continue;
    }
    if (c == '\'' && word.size() > 1) {  // lifetime
      current().push_back(TokenTree::punct('\'', Spacing::Joint, span));
      current().push_back(TokenTree::ident(word.substr(1), span));
      continue;
    }
    if (word.size() > 2 && word.substr(0, 2) == "r#") {
      current().push_back(TokenTree::ident(word.substr(2), span, true));
      continue;
    }
    if (c >= '0' && c <= '9') {
      current().push_back(TokenTree::literal(word, span));
      continue;
    }
    if (is_ident_char(c)) {
      current().push_back(TokenTree::ident(word, span));
      continue;
    }
    for (size_t k = 0; k < word.size(); ++k) {
      Spacing s = k + 1 < word.size() ? Spacing::Joint : Spacing::Alone;
      current().push_back(TokenTree::punct(word[k], s, span));
    }
  }
  if (!stack.empty()) internal_error("malformed template: an opening delimiter left unclosed");
}

TokenStream quote(Span span, std::string_view tmpl, std::initializer_list<QuoteArg> args) {
  TokenStream out;
  quote_into(out, span, tmpl, args);
  return out;
}

}  // namespace fw
