// The scanner is a small state machine: each state is a constant table of
// (test, action) rules tried in order; the first test that matches consumes
// its tokens and its action picks the next state. Delimited groups are
// skipped whole, so only the blocks after `if`/`match`/`while`/`for ... in`
// need care: a nesting depth tells such a block from an ordinary group
// after an operand (a struct literal).
#include "derive/scan_expr.h"

#include <cstdint>

#include "derive/messages.h"
#include "syntax/literal.h"
#include "syntax/parse.h"
#include "tokens/str.h"

namespace fw::scan_expr_detail {
namespace {

// State ids, from the list of states; each names its rule table below.
namespace state {
enum Id : std::uint8_t {
#define FW_SCAN_STATE(name, ...) name,
#include "derive/scan_expr_states.def"
#undef FW_SCAN_STATE
  kCount
};
}  // namespace state
using State = state::Id;

enum class TestKind : std::uint8_t {
  Word,
  Symbol,
  AnyTree,
  BinaryOp,
  Braces,
  NestedBraces,
  AnyGroup,
  PlainIdent,
  LifetimeToken,
  LiteralToken,
  PathExpr,
  OptTurbofish,
  TypeNoPlus,
  ExprStart,
  Always,
  ArgEnd
};

struct Test {
  TestKind kind;
  Str text = {};  // Word, Symbol
};

constexpr Test Word(Str text) { return {TestKind::Word, text}; }
constexpr Test Symbol(Str text) { return {TestKind::Symbol, text}; }
constexpr Test AnyTree{TestKind::AnyTree};
constexpr Test BinaryOp{TestKind::BinaryOp};
constexpr Test Braces{TestKind::Braces};
constexpr Test NestedBraces{TestKind::NestedBraces};
constexpr Test AnyGroup{TestKind::AnyGroup};
constexpr Test PlainIdent{TestKind::PlainIdent};
constexpr Test LifetimeToken{TestKind::LifetimeToken};
constexpr Test LiteralToken{TestKind::LiteralToken};
constexpr Test PathExpr{TestKind::PathExpr};
constexpr Test OptTurbofish{TestKind::OptTurbofish};
constexpr Test TypeNoPlus{TestKind::TypeNoPlus};
constexpr Test ExprStart{TestKind::ExprStart};
constexpr Test Always{TestKind::Always};
constexpr Test ArgEnd{TestKind::ArgEnd};

enum class ActionKind : std::uint8_t { Goto, Enter, Leave, Accept };

struct Action {
  ActionKind kind;
  State next = state::INIT;  // Goto
};

constexpr Action Goto(State next) { return {ActionKind::Goto, next}; }
constexpr Action Enter{ActionKind::Enter};
constexpr Action Leave{ActionKind::Leave};
constexpr Action Accept{ActionKind::Accept};

struct Rule {
  Test test;
  Action action;
};

// The rule tables, one per state, from the list of states.
#define FW_SCAN_STATE(name, ...) constexpr Rule name[] = {__VA_ARGS__};
#include "derive/scan_expr_states.def"
#undef FW_SCAN_STATE

// A state's rules: a pointer pair rather than std::span, whose constructor
// is a template instantiated for every table's length: -2.6 % in this
// file's unit; re-measure: `bench/engine_units.sh 2`.
struct Rules {
  const Rule* first;
  const Rule* last;
  const Rule* begin() const { return first; }
  const Rule* end() const { return last; }
};

// The tables by state id.
constexpr Rules STATES[state::kCount] = {
#define FW_SCAN_STATE(name, ...) {name, name + sizeof name / sizeof name[0]},
#include "derive/scan_expr_states.def"
#undef FW_SCAN_STATE
};

// Longer operators first, so that none is read as its own prefix.
constexpr Str BINARY_OPS[] = {
    "+=", "-=", "*=", "/=", "%=", "^=", "&=", "|=", "<<=", ">>=", "&&", "||", "<<", ">>",
    "==", "<=", "!=", ">=", "+",  "-",  "*",  "/",  "%",   "^",   "&",  "|",  "<",  ">",
};

bool peek_joint_lifetime(const ParseStream& input) {
  const Entry& e = input.peek();
  return e.is_punct('\'') && e.spacing == Spacing::Joint &&
         input.peek_raw(1).kind == Entry::Kind::Ident;
}

// A literal token, counting `true`, `false` and a negative number; the
// number of tokens it takes, 0 when there is none.
std::uint32_t peek_literal(const ParseStream& input) {
  const Entry& e = input.peek();
  if (e.kind == Entry::Kind::Literal) return 1;
  if (input.peek_ident("true") || input.peek_ident("false")) return 1;
  if (e.is_punct('-')) {
    const Entry& next = input.peek_raw(1);
    if (next.kind == Entry::Kind::Literal) {
      LiteralKind k = classify_literal(next.text).kind;
      if (k == LiteralKind::Int || k == LiteralKind::Float) return 2;
    }
  }
  return 0;
}

bool peek_expr_start(const ParseStream& input) {
  const Entry& e = input.peek();
  switch (e.kind) {
    case Entry::Kind::Ident: return !input.peek_ident("as");
    case Entry::Kind::Open: return e.delimiter != Delimiter::None;
    case Entry::Kind::Literal: return true;
    case Entry::Kind::Punct: break;
    default: return false;
  }
  auto seq = [&](Str s) { return input.peek_punct_seq(s); };
  switch (e.text[0]) {
    case '!': return !seq("!=");
    case '-': return !seq("-=") && !seq("->");
    case '*': return !seq("*=");
    case '|': return !seq("|=");
    case '&': return !seq("&=");
    case '.': return seq("..");
    case '<': return !seq("<=") && !seq("<<=");
    case ':': return seq("::");
    case '\'': return peek_joint_lifetime(input);
    case '#': return true;
    default: return false;
  }
}

// Tries one test: whether it matched (having consumed its tokens), or the
// parser's error of a required test.
Result<bool> try_test(const Test& test, ParseStream& input, std::uint32_t depth) {
  switch (test.kind) {
    case TestKind::Word:
      if (!input.peek_ident(test.text)) return false;
      input.bump();
      return true;
    case TestKind::Symbol:
      if (!input.peek_punct_seq(test.text)) return false;
      input.bump_n(static_cast<std::uint32_t>(test.text.size()));
      return true;
    case TestKind::AnyTree:
      if (input.eof()) return false;
      input.bump();
      return true;
    case TestKind::BinaryOp:
      for (Str op : BINARY_OPS) {
        if (input.peek_punct_seq(op)) {
          input.bump_n(static_cast<std::uint32_t>(op.size()));
          return true;
        }
      }
      return false;
    case TestKind::Braces:
    case TestKind::NestedBraces:
      if (test.kind == TestKind::NestedBraces && depth == 0) return false;
      if (!input.peek_group(Delimiter::Brace)) return false;
      input.bump();
      return true;
    case TestKind::AnyGroup:
      if (input.peek().kind != Entry::Kind::Open) return false;
      input.bump();
      return true;
    case TestKind::PlainIdent: {
      const Entry& e = input.peek();
      if (e.kind != Entry::Kind::Ident || (!e.raw && is_reserved_word(e.text))) return false;
      input.bump();
      return true;
    }
    case TestKind::LifetimeToken:
      if (!peek_joint_lifetime(input)) return false;
      input.bump_n(2);
      return true;
    case TestKind::LiteralToken: {
      std::uint32_t n = peek_literal(input);
      input.bump_n(n);
      return n > 0;
    }
    case TestKind::PathExpr: {
      auto r = parse_expr_path(input);
      if (!r.ok()) return r.take_error();
      return true;
    }
    case TestKind::OptTurbofish: {
      auto r = parse_opt_turbofish(input);
      if (!r.ok()) return r.take_error();
      return true;
    }
    case TestKind::TypeNoPlus: {
      auto r = parse_type_no_plus(input);
      if (!r.ok()) return r.take_error();
      return true;
    }
    case TestKind::ExprStart: return peek_expr_start(input);
    case TestKind::Always: return true;
    case TestKind::ArgEnd: return input.eof() || input.peek_punct(',');
  }
  return false;
}

}  // namespace
}  // namespace fw::scan_expr_detail

namespace fw {

Status scan_expr(ParseStream& input) {
  using namespace scan_expr_detail;
  State current = state::INIT;
  std::uint32_t depth = 0;
  // Every path through the tables consumes a token before it comes back to
  // a state, so the loop ends; the depth is a counter, not recursion.
  for (;;) {
    const Rule* applied = nullptr;
    for (const Rule& rule : STATES[current]) {
      FW_ASSIGN(bool matched, try_test(rule.test, input, depth));
      if (matched) {
        applied = &rule;
        break;
      }
    }
    if (applied == nullptr) return input.error(messages::kUnsupportedExpression);
    switch (applied->action.kind) {
      case ActionKind::Goto: current = applied->action.next; break;
      case ActionKind::Enter:
        ++depth;
        current = state::INIT;
        break;
      case ActionKind::Leave:
        if (depth > 0) --depth;
        current = state::POSTFIX;
        break;
      case ActionKind::Accept:
        if (depth > 0) return input.error(messages::kUnsupportedExpression);
        return success();
    }
  }
}

}  // namespace fw
