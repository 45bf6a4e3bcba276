#include "syntax/result.h"

#include <exception>

namespace fw::result_detail {
namespace {

// What the C boundary catches and reports as an internal error.
class InternalError final : public std::exception {
 public:
  explicit InternalError(Str what) : what_(what) { what_.push_back('\0'); }
  const char* what() const noexcept override { return what_.data(); }

 private:
  String what_;  // NUL-terminated
};

}  // namespace
}  // namespace fw::result_detail

namespace fw {

void internal_error(Str what) { throw result_detail::InternalError(what); }

void result_misuse(const ErrorReport* error) {
  if (error) internal_error("Result::value() on an error: " + error->text());
  internal_error("Result::error() on a value");
}

ErrorReport* report_to_heap(ErrorReport&& error) { return new ErrorReport(std::move(error)); }

void free_report(ErrorReport* error) { delete error; }

PassedError pass(ErrorReport&& report) { return PassedError{report_to_heap(std::move(report))}; }

PassedError fail_at(Span span, Str text) { return pass(ErrorReport::at(span, String(text))); }

PassedError fail_across(Span first, Span last, Str text) {
  return pass(ErrorReport::across(first, last, String(text)));
}

PassedError fail_spanning(const Range& node, Str text) {
  return pass(ErrorReport::spanning(node, String(text)));
}

PassedError fail_spanning(const TokenStream& node, Str text) {
  return pass(ErrorReport::spanning(node, String(text)));
}

ErrorReport ErrorReport::at(Span span, String text) { return across(span, span, std::move(text)); }

ErrorReport ErrorReport::across(Span first, Span last, String text) {
  ErrorReport r;
  r.messages.push_back(ErrorMessage{std::move(text), first, last});
  return r;
}

ErrorReport ErrorReport::spanning(const Range& node, String text) {
  return across(node.first_span(), node.last_span(), std::move(text));
}

ErrorReport ErrorReport::spanning(const TokenStream& node, String text) {
  if (node.empty()) return at(Span::call_site(), std::move(text));
  return across(node.front().span, node.back().span, std::move(text));
}

TokenStream ErrorReport::render() const {
  TokenStream out;
  for (const ErrorMessage& m : messages) {
    // The invocation points at the user's tokens but resolves at the call
    // site: with the span of a token from a 2015-edition crate, `::core`
    // would name a module of that crate. Both ends resolve alike, so the
    // compiler can join them into one span over the faulty tokens.
    const Span at = m.start.resolved_at(Span::call_site());
    const Span end = m.end.resolved_at(Span::call_site());
    out.push_back(Token::punct(':', Spacing::Joint, at));
    out.push_back(Token::punct(':', Spacing::Alone, at));
    out.push_back(Token::ident("core", at));
    out.push_back(Token::punct(':', Spacing::Joint, at));
    out.push_back(Token::punct(':', Spacing::Alone, at));
    out.push_back(Token::ident("compile_error", at));
    out.push_back(Token::punct('!', Spacing::Alone, at));
    append_group(out, Delimiter::Brace, {Token::string_lit(m.text, end)}, end);
  }
  return out;
}

}  // namespace fw
