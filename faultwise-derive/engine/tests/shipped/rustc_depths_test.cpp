// What is promised of the engine as build.rs ships it (`-Og`): the deepest
// field types that rustc's own parser reads on its 8 MiB main thread, one
// row per form of nesting (bench/NOTES.md), are accepted by the whole
// derive within its stack budget. Unoptimised frames are larger, the more
// so with clang, so the promise is checked here, on the shipped build.
#include <gtest/gtest.h>

#include <string>

#include "deep_input.h"
#include "derive/lib.h"
#include "tokens/lexer.h"
#include "tokens/token.h"

namespace fw {
namespace {

using testing::kBudgetStack;
using testing::repeat;
using testing::run_with_stack;

TEST(ShippedDerive, AcceptsTheDeepestTypesRustcReads) {
  ASSERT_TRUE(ParseStream::kOptimised);
  const struct {
    const char *open, *inner, *close;
    int levels;
  } cases[] = {
      {"Vec<", "u8", ">", 4156},        {"(", "u8", ",)", 8231},       {"(", "u8", ")", 10583},
      {"&'a ", "u8", "", 3472},         {"[", "u8", "; 1]", 3616},     {"fn(", "", ")", 1060},
      {"Box<dyn Tr<", "u8", ">>", 947}, {"<", "T", " as Q>::X", 4151},
  };
  for (const auto& c : cases) {
    const std::string ty = repeat(c.open, c.levels) + c.inner + repeat(c.close, c.levels);
    SCOPED_TRACE(ty.substr(0, 40));
    SourceMap map;
    LexResult lexed = lex("#[error(\"x\")] struct S<'a, T> { a: " + ty + ", b: &'a T }", map);
    ASSERT_TRUE(lexed.ok());
    std::string text;
    run_with_stack(kBudgetStack, [&] { text = to_text(derive_error(*lexed.buffer)); });
    EXPECT_EQ(text.find("compile_error"), std::string::npos) << text.substr(0, 200);
  }
}

}  // namespace
}  // namespace fw
