// The road of one derive call from the item's tokens: a parse failure is
// the report alone, absurd nesting is refused, not a crash, and nested
// tokens the parser skips are copied without recursion.
#include "derive/driver.h"

#include <gtest/gtest.h>

#include <string>

#include "derive/lib.h"
#include "parsed_item.h"
#include "tokens/lexer.h"

namespace fw {
namespace {

using testing::ParsedItem;

TEST(Derive, ParseFailureIsTheReportAlone) {
  ParsedItem p("struct S { a: }");  // lexes; the derive parses it
  ASSERT_FALSE(p.ok());
  SourceMap map;
  LexResult lexed = lex("struct S { a: }", map);
  ASSERT_TRUE(lexed.ok());
  EXPECT_EQ(to_text(derive_error(*lexed.buffer)),
            ":: core :: compile_error ! { \"unexpected end of input, expected type\" }");
}

TEST(Derive, DeepNestingIsRefusedNotACrash) {
  for (const char* open : {"(", "Vec<"}) {
    std::string src = "#[error(\"x\")] struct S { a: ";
    const std::string close = open[0] == '(' ? ")" : ">";
    for (int i = 0; i < 100000; ++i) src += open;
    src += "u8";
    for (int i = 0; i < 100000; ++i) src += close;
    src += " }";
    SourceMap map;
    LexResult lexed = lex(src, map);
    ASSERT_TRUE(lexed.ok());
    std::string text = to_text(derive_error(*lexed.buffer));
    EXPECT_EQ(text.rfind(":: core :: compile_error ! { \"nesting too deep\" }", 0), 0u)
        << text.substr(0, 200);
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
