// The road of one derive call from the item's tokens: a parse failure is
// the report alone, absurd nesting is refused with the impls, and nested
// tokens the parser skips are copied without recursion.
#include "derive/driver.h"

#include <gtest/gtest.h>

#include <string>

#include "deep_input.h"
#include "derive/lib.h"
#include "parsed_item.h"
#include "tokens/lexer.h"

namespace fw {
namespace {

using testing::kBudgetStack;
using testing::ParsedItem;
using testing::repeat;
using testing::run_with_stack;

TEST(Derive, ParseFailureIsTheReportAlone) {
  ParsedItem p("struct S { a: }");  // lexes; the derive parses it
  ASSERT_FALSE(p.ok());
  SourceMap map;
  LexResult lexed = lex("struct S { a: }", map);
  ASSERT_TRUE(lexed.ok());
  EXPECT_EQ(to_text(derive_error(*lexed.buffer)),
            ":: core :: compile_error ! { \"unexpected end of input, expected type\" }");
}

// A type too deep for the stack budget is refused where the budget ran out,
// and the item still gets its minimal impls, so that its uses report
// nothing more, whenever its name and generics could be read.
TEST(Derive, TooDeepAFieldTypeIsRefusedWithTheImpls) {
  const std::string vec = repeat("Vec<", 100000) + "u8" + repeat(">", 100000);
  const std::string paren = repeat("(", 100000) + "u8" + repeat(")", 100000);
  const struct {
    std::string source;
    bool impls;
  } cases[] = {
      {"#[error(\"x\")] struct S<T> { a: " + vec + ", b: T }", true},
      {"#[error(\"x\")] struct S<T>(" + paren + ", T) where T: Copy;", true},
      {"#[error(\"x\")] enum S<T> { A(" + vec + "), B(T) }", true},
      {"#[error(\"x\")] struct S<T: " + repeat("Tr<", 100000) + "u8" + repeat(">", 100000) + ">;",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source.substr(0, 40));
    SourceMap map;
    LexResult lexed = lex(c.source, map);
    ASSERT_TRUE(lexed.ok());
    std::string text;
    run_with_stack(kBudgetStack, [&] { text = to_text(derive_error(*lexed.buffer)); });
    EXPECT_EQ(text.rfind(":: core :: compile_error ! { \"nesting too deep\" }", 0), 0u)
        << text.substr(0, 200);
    EXPECT_EQ(text.find(":: core :: fmt :: Display for S < T >") != std::string::npos, c.impls)
        << text.substr(0, 400);
  }
}

// Tokens the parser skips may nest without limit, and the generators copy
// them into several impls (a `#[from]` type into the From impl, the
// where-clause into each impl header): copying must not recurse.
TEST(Derive, DeeplyNestedTokensAreCopiedWithoutRecursion) {
  constexpr int kDepth = 100000;
  const std::string nest = std::string(kDepth, '(') + "1" + std::string(kDepth, ')');
  const std::string cases[] = {
      "#[error(\"x\")] struct S { #[from] a: [u8; " + nest + "] }",
      "#[error(\"{0}\")] struct S<T>(T) where [u8; " + nest + "]: Sized;",
  };
  for (const std::string& src : cases) {
    SourceMap map;
    LexResult lexed = lex(src, map);
    ASSERT_TRUE(lexed.ok());
    const std::string text = to_text(derive_error(*lexed.buffer));
    EXPECT_EQ(text.find("compile_error"), std::string::npos) << text.substr(0, 200);
    EXPECT_NE(text.find("[ u8 ; ( ( ("), std::string::npos);
  }
}

}  // namespace
}  // namespace fw
