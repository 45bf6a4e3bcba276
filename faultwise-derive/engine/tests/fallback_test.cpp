// The fallback expansion of a refused item: its report, then minimal impls
// that keep the item's generics.
#include "derive/fallback.h"

#include <gtest/gtest.h>

#include <string>

#include "derive/lib.h"
#include "parsed_item.h"

namespace fw {
namespace {

using testing::ParsedItem;

const char* const kFallbackTail =
    "# [ allow ( unused_qualifications ) ] # [ automatically_derived ] impl :: core :: fmt :: Display for U "
    "{ fn fmt ( & self , __formatter : & mut :: core :: fmt :: Formatter ) -> :: core :: fmt :: Result "
    "{ :: core :: unreachable ! ( ) } }";

TEST(Fallback, UnionIsRefusedWithMinimalImpls) {
  ParsedItem p("#[error(\"never read\")] pub union U { a: u8, b: u16 }");
  ASSERT_TRUE(p.ok()) << p.failure;
  TokenStream out = derive_error(*p.buf);
  EXPECT_EQ(to_text(out),
            std::string(
                ":: core :: compile_error ! { \"union as errors are not supported\" } "
                "# [ allow ( unused_qualifications ) ] # [ automatically_derived ] "
                "impl :: faultwise :: __private :: Error for U where for < 'workaround > U : "
                ":: core :: fmt :: Debug , { } ") +
                kFallbackTail);
  // The report runs from the item's first token to its last.
  EXPECT_EQ(p.at(out[0].span), "1:1~call-site");
  EXPECT_EQ(p.at(out[7].span), "1:36~call-site");  // the brace group, as one tree
  // The item's name keeps its location but resolves at the call site.
  std::size_t last_tree = 0;
  for (std::size_t i = 0; i < out.size(); i = out.skip(i)) last_tree = i;
  const Token& name = out[last_tree - 1];  // `... Display for U { ... }`
  ASSERT_TRUE(name.is_ident("U"));
  EXPECT_EQ(name.span, p.item->ident.span.resolved_at(Span::call_site()));
}

TEST(Fallback, GenericItemKeepsItsWhereClause) {
  ParsedItem p("struct S<T> where T: Clone { #[error] a: T }");
  ASSERT_TRUE(p.ok()) << p.failure;
  std::string text = to_text(fallback_expand(*p.item, ErrorReport::at(Span::call_site(), "x")));
  EXPECT_NE(text.find("impl < T > :: faultwise :: __private :: Error for S < T > where T : Clone , "
                      "for < 'workaround > S < T > : :: core :: fmt :: Debug , { }"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("impl < T > :: core :: fmt :: Display for S < T > where T : Clone {"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace fw
