// A parse position over a flat Buffer: the current index, the end of the
// scope being parsed, and the span that stands for the end of that scope.
// It is a small value: forking for lookahead is a copy, committing a fork
// is an assignment.
#pragma once

#include <cstdint>

#include "syntax/messages.h"
#include "syntax/result.h"
#include "tokens/buffer.h"
#include "tokens/str.h"

namespace fw {

class ParseStream {
 public:
  // The stack that nested syntax may take below the frame where a stream
  // over the item was made; deeper input is refused ("nesting too deep")
  // instead of exhausting the thread's stack. The limit is on the stack, not
  // on a count of levels, since the forms of nesting cost very different
  // amounts per level (`Vec<...>` about three times a tuple's). rustc runs
  // the derive on its main thread, of 8 MiB, about 7.4 of them free at the
  // call; at the level build.rs ships, the deepest field types that rustc's
  // own parser reads on that thread take at most 4 MiB (bench/NOTES.md).
  // An unoptimised build's frames are half as large again, and its budget
  // with them, which still leaves room on the 8 MiB of a test's main thread.
  // Whether a type near the limit is accepted thus depends on the build of
  // the engine, never on the call.
  static constexpr bool kOptimised =
#if defined(__OPTIMIZE__) || (defined(_MSC_VER) && !defined(_DEBUG))
      true;
#else
      false;
#endif
  static constexpr std::uintptr_t kStackBudget = std::uintptr_t(kOptimised ? 4 : 6) << 20;

  // Groups nested deeper than this in tokens that the expansion writes back
  // as an expression (a message's arguments) are refused. rustc reads an
  // attribute's tokens as trees, however deep, but reads those arguments
  // again as an expression, recursively, and its stack overflows long
  // before the budget above is reached.
  static constexpr std::uint32_t kMaxExpressionDepth = 256;

  ParseStream() = default;
  // A stream whose nested syntax may take kStackBudget below this call.
  ParseStream(const Buffer& buf, std::uint32_t begin, std::uint32_t end, Span scope)
      : ParseStream(buf, begin, end, scope, stack_limit_below_here()) {}

  // The whole top level of `buf`; its end is the call site.
  static ParseStream top(const Buffer& buf) {
    return ParseStream(buf, 0, buf.end(), Span::call_site());
  }

  const Buffer& buffer() const { return *buf_; }
  std::uint32_t pos() const { return pos_; }
  std::uint32_t end_pos() const { return end_; }

  bool eof() const { return pos_ >= end_; }
  // The entry at the current position (the End entry at eof). For a group
  // this is its Open entry.
  const Entry& peek() const { return eof() ? (*buf_)[buf_->end()] : (*buf_)[pos_]; }
  // The entry `n` token trees ahead (groups skipped whole); End past the end.
  const Entry& peek_nth(std::uint32_t n) const;
  // The entry right after the current one in the buffer, without skipping
  // into or over groups (used for joint punctuation sequences).
  const Entry& peek_raw(std::uint32_t n) const;

  bool peek_ident(Str text) const {
    const Entry& e = peek();
    return e.kind == Entry::Kind::Ident && !e.raw && e.text == text;
  }
  bool peek_punct(char c) const { return peek().is_punct(c); }
  // Whether the next punctuation tokens spell `s`, each but the last joint.
  bool peek_punct_seq(Str s) const;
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
    return ParseStream(*buf_, pos_ + 1, e.match, e.span_close, stack_limit_, depth_ + 1);
  }

  // The span of the current token (a group's opening delimiter), or the
  // scope's span at the end.
  Span span() const;

  // An error at the current position. At the end of the scope the text is
  // prefixed with "unexpected end of input, ".
  PassedError error(Str message) const;
  // An error for a missing punctuation token: never prefixed.
  PassedError error_expected_punct(Str message) const;
  // Fails with "unexpected token" unless the scope is fully consumed.
  Status expect_end() const;
  // The range [from, current position) of this stream's buffer.
  Range since(std::uint32_t from) const { return Range{buf_, from, pos_}; }

  // Whether the caller, a parser of nested syntax, is deeper in the stack
  // than this stream's budget allows: it then returns too_deep().
  bool out_of_stack() const { return stack_position() < stack_limit_; }
  // How many groups this stream is inside of, counted from where it was made.
  std::uint32_t depth() const { return depth_; }
  PassedError too_deep() const { return error(messages::kNestingTooDeep); }

 private:
  ParseStream(const Buffer& buf, std::uint32_t begin, std::uint32_t end, Span scope,
              std::uintptr_t stack_limit, std::uint32_t depth = 0)
      : buf_(&buf),
        pos_(begin),
        end_(end),
        scope_(scope),
        stack_limit_(stack_limit),
        depth_(depth) {}

  // The address of the current frame: the stack grows down on every target
  // the derive is built for. Out of line, so it is the frame of one call
  // below the caller's.
  static std::uintptr_t stack_position();
  static std::uintptr_t stack_limit_below_here();

  const Buffer* buf_ = nullptr;
  std::uint32_t pos_ = 0, end_ = 0;
  Span scope_;
  std::uintptr_t stack_limit_ = 0;
  std::uint32_t depth_ = 0;  // groups entered since the stream was made
};

}  // namespace fw
