// The frame every impl shares: the header with the item's generics, the
// lint attribute of the derived traits, and where each token points.
#include "derive/impl_builder.h"

#include <gtest/gtest.h>

#include "builder/quote.h"
#include "parsed_item.h"

namespace fw {
namespace {

using testing::ParsedItem;

TEST(ImplBuilder, CallSiteIdent) {
  const Ident raw{Text("match"), true, Span::of(4)};
  const Ident out = call_site_ident(raw);
  EXPECT_EQ(out.text, "match");
  EXPECT_TRUE(out.raw);
  EXPECT_EQ(out.span, Span::of(4).resolved_at(Span::call_site()));
}

TEST(ImplBuilder, HeaderKeepsTheItemsGenericsAndSpans) {
  ParsedItem p("struct S<'a, T: Clone> where T: Copy { a: &'a T }");
  ASSERT_TRUE(p.ok()) << p.failure;
  const ImplTarget target(p.item->ident, p.item->generics);
  const Span at = Span::of(9);
  TokenStream block = impl_block(at, {call_site_word("Tr")}, target, target.split.where_clause,
                                 quote(kCallSite, "body"));
  EXPECT_EQ(to_text(block),
            "# [ automatically_derived ] impl < 'a , T : Clone > Tr for S < 'a , T > where T : Copy { body }");
  // The template's words at `at`, the item's name at the user's name.
  for (const Token& t : block) {
    if (t.is_ident("impl") || t.is_ident("for") || t.kind == Token::Kind::Open ||
        t.kind == Token::Kind::Close) {
      EXPECT_EQ(t.span, at) << to_text({t});
    }
    if (t.is_ident("S")) {
      EXPECT_EQ(t.span, located_at(p.item->ident.span));
    }
  }

  EXPECT_EQ(to_text(display_trait_impl(target, {}, fmt_method(call_site_word(kFormatter), {}))),
            "# [ allow ( unused_qualifications ) ] # [ automatically_derived ] impl < 'a , T : Clone > "
            ":: core :: fmt :: Display for S < 'a , T > "
            "{ fn fmt ( & self , __formatter : & mut :: core :: fmt :: Formatter ) -> :: core :: fmt :: Result { } }");
}

}  // namespace
}  // namespace fw
