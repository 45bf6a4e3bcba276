// Errors as values: every fallible operation returns its result or exactly
// one ErrorReport, threaded with FW_TRY / FW_ASSIGN.
#pragma once

#include <new>
#include <utility>

#include "tokens/buffer.h"
#include "tokens/str.h"
#include "tokens/token.h"
#include "tokens/vec.h"

namespace fw {

struct ErrorMessage {
  String text;
  Span start;
  Span end;
};

// An ordered, non-empty list of messages, rendered as `compile_error!`
// invocations at their spans. Every report the engine makes holds one
// message: each fallible step stops at its first error and passes that
// report up unchanged, so nothing combines two. `render` still writes any
// number, in order.
struct ErrorReport {
  Vec<ErrorMessage> messages;

  static ErrorReport at(Span span, String text);
  static ErrorReport across(Span first, Span last, String text);
  // From the first to the last token tree of a piece of the input.
  static ErrorReport spanning(const Range& node, String text);
  static ErrorReport spanning(const TokenStream& node, String text);

  const String& text() const { return messages.front().text; }

  // `:: core :: compile_error ! { "MESSAGE" }` per message, the seven
  // leading tokens at `start`, the brace group and literal at `end`.
  TokenStream render() const;
};

struct Unit {};

// A bug in the engine, not in the user's input: throws, and the C boundary
// reports it as an internal error. Defined out of line, which keeps
// the exception class out of every unit.
[[noreturn]] void internal_error(Str what);

// Misuse of a Result (its value on an error, its error on a value), out of
// line so that no instance of Result carries the message's code.
[[noreturn]] void result_misuse(const ErrorReport* error);

// The error of a Result, owned on the heap: a result is its value and a
// pointer, and handing an error up (FW_TRY) moves that pointer. Both are
// out of line, so no instance of Result carries ErrorReport's code.
ErrorReport* report_to_heap(ErrorReport&& error);
void free_report(ErrorReport* error);

// An error on its way into a Result: what FW_TRY takes from one result for
// the next, or a report made where it is returned (ParseStream::error). It
// owns its report until the Result made from it in the same return
// statement takes it, and has no destructor, so such a return needs no
// cleanup code.
struct [[nodiscard]] PassedError {
  ErrorReport* report;
};
PassedError pass(ErrorReport&& report);
// ErrorReport::at, across and spanning, made where they are returned.
PassedError fail_at(Span span, Str text);
PassedError fail_across(Span first, Span last, Str text);
PassedError fail_spanning(const Range& node, Str text);
PassedError fail_spanning(const TokenStream& node, Str text);

// A value or one error. Not std::variant, nor an error held by value: each
// instance is a few lines the compiler expands once per type, which keeps
// the engine's (unoptimised) build in the user's build fast.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : ok_(true) { new (&value_) T(std::move(value)); }
  Result(ErrorReport error) : error_(report_to_heap(std::move(error))) {}
  Result(PassedError passed) : error_(passed.report) {}
  Result(Result&& other) noexcept : error_(other.error_), ok_(other.ok_) {
    other.error_ = nullptr;
    if (ok_) new (&value_) T(std::move(other.value_));
  }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  Result& operator=(Result&&) = delete;
  ~Result() {
    if (ok_)
      value_.~T();
    else if (error_)
      free_report(error_);
  }

  bool ok() const { return ok_; }
  // Asking for the side a result does not hold is an internal error.
  T& value() {
    if (!ok_) result_misuse(error_);
    return value_;
  }
  const T& value() const {
    if (!ok_) result_misuse(error_);
    return value_;
  }
  ErrorReport& error() {
    if (!error_) result_misuse(nullptr);
    return *error_;
  }
  const ErrorReport& error() const {
    if (!error_) result_misuse(nullptr);
    return *error_;
  }
  // The error, given up to the caller's result (none on a value); it
  // cannot throw, so FW_TRY and FW_ASSIGN need no cleanup for it.
  PassedError take_error() noexcept {
    ErrorReport* report = error_;
    error_ = nullptr;
    return PassedError{report};
  }

 private:
  ErrorReport* error_ = nullptr;
  bool ok_ = false;
  union {
    T value_;
  };
};

using Status = Result<Unit>;
inline Status success() { return Unit{}; }

#define FW_CONCAT_INNER(a, b) a##b
#define FW_CONCAT(a, b) FW_CONCAT_INNER(a, b)

// Returns the error of `expr` from the enclosing function. The result is a
// temporary that ends with the test, and taking its error cannot throw, so
// no cleanup code is needed for it.
#define FW_TRY(expr)                                                                 \
  do {                                                                               \
    if (::fw::PassedError fw_try_error_ = (expr).take_error(); fw_try_error_.report) \
      return fw_try_error_;                                                          \
  } while (0)

// `lhs = value of expr`, or returns its error.
#define FW_ASSIGN(lhs, expr) FW_ASSIGN_IMPL(FW_CONCAT(fw_assign_, __LINE__), lhs, expr)
#define FW_ASSIGN_IMPL(tmp, lhs, expr)    \
  auto tmp = (expr);                      \
  if (!tmp.ok()) return tmp.take_error(); \
  lhs = std::move(tmp.value())

}  // namespace fw
