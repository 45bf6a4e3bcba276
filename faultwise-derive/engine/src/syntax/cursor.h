// A parse position over a flat Buffer: the current index, the end of the
// scope being parsed, and the span that stands for the end of that scope.
// It is a small value: forking for lookahead is a copy, committing a fork
// is an assignment.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "syntax/messages.h"
#include "syntax/result.h"
#include "tokens/buffer.h"

namespace fw {

class ParseStream {
 public:
  // Deepest nesting of groups or recursive syntax that is parsed; deeper
  // input is refused with an error instead of exhausting the stack.
  static constexpr std::uint32_t kMaxDepth = 256;

  ParseStream() = default;
  ParseStream(const Buffer& buf, std::uint32_t begin, std::uint32_t end, Span scope,
              std::uint32_t depth = 0)
      : buf_(&buf), pos_(begin), end_(end), scope_(scope), depth_(depth) {}

  // The whole top level of `buf`; its end is the call site.
  static ParseStream top(const Buffer& buf) {
    return ParseStream(buf, 0, buf.end(), Span::call_site());
  }

  const Buffer& buffer() const { return *buf_; }
  std::uint32_t pos() const { return pos_; }
  std::uint32_t end_pos() const { return end_; }
  Span scope_span() const { return scope_; }
  std::uint32_t depth() const { return depth_; }

  bool eof() const { return pos_ >= end_; }
  // The entry at the current position (the End entry at eof). For a group
  // this is its Open entry.
  const Entry& peek() const { return eof() ? (*buf_)[buf_->end()] : (*buf_)[pos_]; }
  // The entry `n` token trees ahead (groups skipped whole); End past the end.
  const Entry& peek_nth(std::uint32_t n) const;
  // The entry right after the current one in the buffer, without skipping
  // into or over groups (used for joint punctuation sequences).
  const Entry& peek_raw(std::uint32_t n) const;

  bool peek_ident(std::string_view text) const {
    const Entry& e = peek();
    return e.kind == Entry::Kind::Ident && !e.raw && e.text == text;
  }
  bool peek_punct(char c) const { return peek().is_punct(c); }
  // Whether the next punctuation tokens spell `s`, each but the last joint.
  bool peek_punct_seq(std::string_view s) const;
  bool peek_group(Delimiter d) const {
    const Entry& e = peek();
    return e.kind == Entry::Kind::Open && e.delimiter == d;
  }

  // Moves past one token tree.
  void bump() {
    if (!eof()) pos_ = buf_->skip(pos_);
  }
  void bump_n(std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) bump();
  }

  ParseStream fork() const { return *this; }
  void advance_to(const ParseStream& fork) { pos_ = fork.pos_; }

  // The contents of the group at the current position, whose end is its
  // closing delimiter. Does not move this stream.
  ParseStream group_contents() const {
    const Entry& e = peek();
    return ParseStream(*buf_, pos_ + 1, e.match, e.span_close, depth_ + 1);
  }

  // The span of the current token (a group's opening delimiter), or the
  // scope's span at the end.
  Span span() const;

  // An error at the current position. At the end of the scope the text is
  // prefixed with "unexpected end of input, ".
  PassedError error(std::string_view message) const;
  // An error for a missing punctuation token: never prefixed.
  PassedError error_expected_punct(std::string_view message) const;
  // Fails with "unexpected token" unless the scope is fully consumed.
  Status expect_end() const;
  // The range [from, current position) of this stream's buffer.
  Range since(std::uint32_t from) const { return Range{buf_, from, pos_}; }

  // Recursion guard for parsers of nested syntax.
  struct DepthGuard {
    explicit DepthGuard(ParseStream& ps) : ps_(ps) { ++ps_.depth_; }
    ~DepthGuard() { --ps_.depth_; }
    bool exceeded() const { return ps_.depth_ > kMaxDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

   private:
    ParseStream& ps_;
  };
  PassedError too_deep() const { return error(messages::kNestingTooDeep); }

 private:
  const Buffer* buf_ = nullptr;
  std::uint32_t pos_ = 0, end_ = 0;
  Span scope_;
  std::uint32_t depth_ = 0;
};

}  // namespace fw
