#include "syntax/result.h"

#include <stdexcept>

namespace fw {

void internal_error(const std::string& what) { throw std::logic_error(what); }

ErrorReport ErrorReport::at(Span span, std::string text) {
  return across(span, span, std::move(text));
}

ErrorReport ErrorReport::across(Span first, Span last, std::string text) {
  ErrorReport r;
  r.messages.push_back(ErrorMessage{std::move(text), first, last});
  return r;
}

ErrorReport ErrorReport::spanning(const Range& node, std::string text) {
  return across(node.first_span(), node.last_span(), std::move(text));
}

ErrorReport ErrorReport::spanning(const TokenStream& node, std::string text) {
  if (node.empty()) return at(Span::call_site(), std::move(text));
  return across(node.front().span, node.back().span, std::move(text));
}

TokenStream ErrorReport::render() const {
  TokenStream out;
  for (const ErrorMessage& m : messages) {
    out.push_back(TokenTree::punct(':', Spacing::Joint, m.start));
    out.push_back(TokenTree::punct(':', Spacing::Alone, m.start));
    out.push_back(TokenTree::ident("core", m.start));
    out.push_back(TokenTree::punct(':', Spacing::Joint, m.start));
    out.push_back(TokenTree::punct(':', Spacing::Alone, m.start));
    out.push_back(TokenTree::ident("compile_error", m.start));
    out.push_back(TokenTree::punct('!', Spacing::Alone, m.start));
    out.push_back(TokenTree::group(Delimiter::Brace, {TokenTree::string_lit(m.text, m.end)}, m.end));
  }
  return out;
}

}  // namespace fw
