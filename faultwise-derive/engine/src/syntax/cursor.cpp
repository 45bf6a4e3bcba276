/*
 * Answers lookahead and position queries over a flat token buffer and turns the current position
 * into located errors. A read past the end of the scope yields the buffer's last entry, so
 * lookahead inside a group does not see the tokens after it. The stack limit is worked out from
 * the frame where a stream is made, and parsers of nested syntax then compare their own frame with
 * it.
 */
#include "syntax/cursor.h"

#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

namespace fw {

#if defined(_MSC_VER) && !defined(__clang__)
__declspec(noinline) std::uintptr_t ParseStream::stack_position() {
  return reinterpret_cast<std::uintptr_t>(_AddressOfReturnAddress());
}
#else
// The frame itself rather than a local's address: under AddressSanitizer a
// local may live on a separate fake stack.
__attribute__((noinline)) std::uintptr_t ParseStream::stack_position() {
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}
#endif

std::uintptr_t ParseStream::stack_limit_below_here() {
  const std::uintptr_t here = stack_position();
  // Clamped to 0 because an unsigned wrap would give a huge limit and refuse even the shallowest
  // input.
  return here > kStackBudget ? here - kStackBudget : 0;
}

const Entry& ParseStream::peek_nth(std::uint32_t n) const {
  std::uint32_t p = pos_;
  for (std::uint32_t i = 0; i < n && p < end_; ++i) p = buf_->skip(p);
  return p < end_ ? (*buf_)[p] : (*buf_)[buf_->end()];
}

const Entry& ParseStream::peek_raw(std::uint32_t n) const {
  std::uint32_t p = pos_ + n;
  return p < end_ ? (*buf_)[p] : (*buf_)[buf_->end()];
}

bool ParseStream::peek_punct_seq(Str s) const {
  for (std::uint32_t i = 0; i < s.size(); ++i) {
    const Entry& e = peek_raw(i);
    if (e.kind != Entry::Kind::Punct || e.text[0] != s[i]) return false;
    // The last token's spacing is not tested, so `..` also matches the start of `...`.
    if (i + 1 < s.size() && e.spacing != Spacing::Joint) return false;
  }
  return true;
}

Span ParseStream::span() const {
  if (eof()) return scope_;
  const Entry& e = (*buf_)[pos_];
  return e.kind == Entry::Kind::Open ? e.span_open : e.span;
}

PassedError ParseStream::error(Str message) const {
  if (eof()) return pass(ErrorReport::at(scope_, messages::kEndOfInput + message));
  return pass(ErrorReport::at(span(), String(message)));
}

PassedError ParseStream::error_expected_punct(Str message) const {
  return pass(ErrorReport::at(span(), String(message)));
}

Status ParseStream::expect_end() const {
  if (eof()) return success();
  return fail_at(span(), messages::kUnexpectedToken);
}

}  // namespace fw
