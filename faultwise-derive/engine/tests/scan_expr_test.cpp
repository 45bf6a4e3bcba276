#include "derive/scan_expr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "derive/messages.h"
#include "syntax/cursor.h"
#include "tokens/lexer.h"

namespace fw {
namespace {

// Scans one expression from the start of `src`: the canonical text of what
// is left after it, or "error LOCATION: MESSAGE".
std::string scan(std::string_view src) {
  SourceMap map;
  LexResult lexed = lex(src, map);
  if (!lexed.ok()) return "lex error: " + lexed.error;
  const Buffer& buf = *lexed.buffer;
  ParseStream input = ParseStream::top(buf);
  Status st = scan_expr(input);
  if (!st.ok()) {
    return "error " + map.describe(st.error().messages.front().start) + ": " + st.error().text();
  }
  return to_text(buf.stream(input.pos(), buf.end()));
}

// What `scan` gives for an expression the scanner refuses at `where`.
std::string unsupported_at(const char* where) {
  return std::string("error ") + where + ": " + messages::kUnsupportedExpression;
}
std::string unsupported_at_end() {
  return std::string("error call-site: ") + messages::kEndOfInput +
         messages::kUnsupportedExpression;
}

struct Case {
  const char* expr;
  std::string rest;  // what the scan leaves, or the error
};

void check_table(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(scan(c.expr), c.rest) << "expression: " << c.expr;
}

TEST(ScanExpr, StopsBeforeTheTopLevelComma) {
  check_table({
      {"a, b", ", b"},
      {"a", ""},
      {"f(x, y), z", ", z"},
      {"[1, 2][0], z", ", z"},
      {"foo!(a, b), z", ", z"},
      {"mac! [x], z", ", z"},
      {"::std::f(), z", ", z"},
      {"<T as Tr>::f(), z", ", z"},
      {"f::<u8, u16>(), z", ", z"},
      {"r#if, z", ", z"},  // a raw `if` is a name, not the keyword
      {"_, z", ", z"},
      {"#[attr] x, z", ", z"},
  });
}

TEST(ScanExpr, OperatorsAndPostfix) {
  check_table({
      {"a + b * c, z", ", z"},
      {"a == b, z", ", z"},
      {"a != b, z", ", z"},
      {"a <<= 1, z", ", z"},
      {"a >>= b && c || d, z", ", z"},
      {"x = 1, z", ", z"},
      {"!x, z", ", z"},
      {"-x, z", ", z"},
      {"*p, z", ", z"},
      {"&x, z", ", z"},
      {"&mut x, z", ", z"},
      {"&raw const x, z", ", z"},
      {"&raw mut x, z", ", z"},
      {"true || false, z", ", z"},
      {"x as u32 + 1, z", ", z"},
      {"x as Vec<u8>, z", ", z"},
      {"x.await, z", ", z"},
      {"x.0, z", ", z"},
      {"x.0.1, z", ", z"},
      {"x.method::<T>(1), z", ", z"},
      {"x.r#match(), z", ", z"},
      {"x?, z", ", z"},
      {"x?.y()?, z", ", z"},
      // `.` alone twice is not `..`: the second dot is not a member name.
      {"a . . b", unsupported_at("1:5")},
      {"x.match()", unsupported_at("1:3")},
      {"a b", unsupported_at("1:3")},
  });
}

TEST(ScanExpr, Ranges) {
  check_table({
      {"a.., z", ", z"},
      {"a..", ""},
      {"..b, z", ", z"},
      {"a..=b, z", ", z"},
      {"..=5, z", ", z"},
      {".., z", ", z"},
      {"..", ""},
      {"-1.5..2, z", ", z"},
  });
}

TEST(ScanExpr, BlocksAfterConditions) {
  check_table({
      {"if c { 1 } else { 2 }, z", ", z"},
      {"if c { 1 }", ""},
      {"if c { 1 }, z", ", z"},
      {"if a { 1 } else if b { 2 } else { 3 }, z", ", z"},
      {"if if a { b } else { c } { d }, z", ", z"},
      {"match x { A => 1, B => 2 }, z", ", z"},
      {"match a { _ => {} } + 1, z", ", z"},
      {"while x {}, z", ", z"},
      {"for x in xs { f(x) }, z", ", z"},
      {"for (a, b) in pairs.iter() {}, z", ", z"},
      // At depth 0 a brace group after a path is a struct literal.
      {"Point { x: 1, y: 2 }, z", ", z"},
      // In a condition the first brace group is the block.
      {"if p == Point { x: 1 } { 2 }, z", ", z"},
      {"if a", unsupported_at_end()},
      {"if a, b", unsupported_at("1:5")},
      {"match x, y", unsupported_at("1:8")},
      {"if a { } else b", unsupported_at("1:15")},
  });
}

TEST(ScanExpr, ClosuresAndKeywords) {
  check_table({
      {"|a, b| a + b, z", ", z"},
      {"|| 1, z", ", z"},
      {"move |x| x + 1, z", ", z"},
      {"|x| -> u8 { x }, z", ", z"},
      {"|x| -> u8 x", unsupported_at("1:11")},
      {"async move { 1 }, z", ", z"},
      {"async |x| x, z", ", z"},
      {"static || 1, z", ", z"},
      {"for<'a> |x: &'a u8| *x, z", ", z"},
      {"const { 1 }, z", ", z"},
      {"unsafe { f() }, z", ", z"},
      {"loop {}, z", ", z"},
      {"'outer: loop { break 'outer 5 }, z", ", z"},
      {"'a: while c { break 'a }, z", ", z"},
      {"break, z", ", z"},
      {"break 'a, z", ", z"},
      {"break 5, z", ", z"},
      {"continue 'a, z", ", z"},
      {"return, z", ", z"},
      {"return 1, z", ", z"},
      {"yield x, z", ", z"},
      // `<=` cannot begin an expression, so it is the operator after `return`.
      {"return <= 1, z", ", z"},
      {"let Some(x) = y, z", ", z"},
      // A negative number is one literal token in a pattern.
      {"let -1 = x, z", ", z"},
  });
}

TEST(ScanExpr, RequiredTestsReportTheParserError) {
  // INIT ends in PathExpr, so a token nothing else accepts reaches the
  // path parser, whose error ends the scan.
  EXPECT_EQ(scan(">").rfind("error 1:1: ", 0), 0u) << scan(">");
  EXPECT_NE(scan(">"), unsupported_at("1:1"));
  EXPECT_EQ(scan("").rfind(std::string("error call-site: ") + messages::kEndOfInput, 0), 0u)
      << scan("");
  EXPECT_EQ(scan("x as , z").rfind("error 1:6: ", 0), 0u) << scan("x as , z");
}

}  // namespace
}  // namespace fw
