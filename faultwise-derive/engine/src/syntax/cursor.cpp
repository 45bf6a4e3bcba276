#include "syntax/cursor.h"

namespace fw {

const Entry& ParseStream::peek_nth(std::uint32_t n) const {
  std::uint32_t p = pos_;
  for (std::uint32_t i = 0; i < n && p < end_; ++i) p = buf_->skip(p);
  return p < end_ ? (*buf_)[p] : (*buf_)[buf_->end()];
}

const Entry& ParseStream::peek_raw(std::uint32_t n) const {
  std::uint32_t p = pos_ + n;
  return p < end_ ? (*buf_)[p] : (*buf_)[buf_->end()];
}

bool ParseStream::peek_punct_seq(std::string_view s) const {
  for (std::uint32_t i = 0; i < s.size(); ++i) {
    const Entry& e = peek_raw(i);
    if (e.kind != Entry::Kind::Punct || e.text[0] != s[i]) return false;
    if (i + 1 < s.size() && e.spacing != Spacing::Joint) return false;
  }
  return true;
}

Span ParseStream::span() const {
  if (eof()) return scope_;
  const Entry& e = (*buf_)[pos_];
  return e.kind == Entry::Kind::Open ? e.span_open : e.span;
}

PassedError ParseStream::error(std::string_view message) const {
  if (eof()) return pass(ErrorReport::at(scope_, messages::kEndOfInput + std::string(message)));
  return pass(ErrorReport::at(span(), std::string(message)));
}

PassedError ParseStream::error_expected_punct(std::string_view message) const {
  return pass(ErrorReport::at(span(), std::string(message)));
}

Status ParseStream::expect_end() const {
  if (eof()) return success();
  return fail_at(span(), messages::kUnexpectedToken);
}

}  // namespace fw
