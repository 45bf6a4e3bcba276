// The token model's canonical text, the template builder, and the rendering
// of an error report.
#include <gtest/gtest.h>

#include <string>

#include "builder/quote.h"
#include "syntax/result.h"
#include "tokens/buffer.h"
#include "tokens/token.h"

namespace fw {
namespace {

TEST(CanonicalText, GluesJointPunctuationAndLifetimes) {
  Span cs = Span::call_site();
  TokenStream ts{
      TokenTree::punct(':', Spacing::Joint, cs),
      TokenTree::punct(':', Spacing::Alone, cs),
      TokenTree::ident("core", cs),
      TokenTree::punct('\'', Spacing::Joint, cs),
      TokenTree::ident("a", cs),
      TokenTree::punct('=', Spacing::Joint, cs),
      TokenTree::punct('>', Spacing::Alone, cs),
      // A joint punctuation followed by an identifier is not glued.
      TokenTree::punct('-', Spacing::Joint, cs),
      TokenTree::ident("x", cs, true),
      TokenTree::group(Delimiter::Parenthesis, {}, cs),
      TokenTree::group(Delimiter::Brace,
                       {TokenTree::ident("a", cs), TokenTree::punct(',', Spacing::Alone, cs)}, cs),
      TokenTree::group(Delimiter::None, {TokenTree::ident("inv", cs)}, cs),
      TokenTree::string_lit("say \"hi\" \\", cs),
      TokenTree::unsuffixed(7, cs),
  };
  EXPECT_EQ(to_text(ts), ":: core 'a => - r#x ( ) { a , } inv \"say \\\"hi\\\" \\\\\" 7");
}

TEST(Text, CopiesOwnTheirTextWhateverItsLength) {
  // Inline, on the heap, and pointed at: each copy outlives its source.
  for (std::string value : {std::string("ab"), std::string(16, 'x'), std::string(40, 'y')}) {
    auto* source = new Text(value);
    Text copy = *source;
    Text assigned;
    assigned = *source;
    delete source;
    EXPECT_EQ(copy, value);
    EXPECT_EQ(assigned, value);
    Text moved = std::move(copy);
    EXPECT_EQ(moved, value);
    EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): moved-from is empty
  }
  Text fixed = Text::fixed("a literal longer than sixteen bytes");
  EXPECT_EQ(Text(fixed), "a literal longer than sixteen bytes");
}

TEST(TokenStream, GrowsCopiesAndAppendsWithoutLosingTrees) {
  const Span s = Span::call_site();
  TokenStream ts;
  for (int i = 0; i < 100; ++i)
    ts.push_back(i % 3 ? TokenTree::ident("long_identifier_" + std::to_string(i), s)
                       : TokenTree::group(Delimiter::Bracket, {TokenTree::unsuffixed(i, s)}, s));
  const std::string text = to_text(ts);
  TokenStream copy = ts;
  EXPECT_EQ(to_text(copy), text);
  extend(copy, copy);  // appending a stream to itself reads it first
  EXPECT_EQ(to_text(copy), text + " " + text);
  TokenStream moved = std::move(ts);
  extend(moved, TokenStream(moved.begin(), moved.begin() + 2));
  EXPECT_EQ(to_text(moved), text + " [ 0 ] long_identifier_1");
  EXPECT_TRUE(ts.empty());  // NOLINT(bugprone-use-after-move)
}

TEST(TokenStream, DeepTreesAreCopiedAndFreedWithoutRecursion) {
  constexpr int kDepth = 100000;
  const Span s = Span::call_site();
  TokenTree t = TokenTree::ident("core", s);
  for (int i = 0; i < kDepth; ++i) {
    TokenStream inner;
    inner.push_back(std::move(t));
    inner.push_back(TokenTree::punct(',', Spacing::Alone, s));
    t = TokenTree::group(Delimiter::Parenthesis, std::move(inner), s);
  }
  TokenTree copy = t;
  const TokenTree* a = &t;
  const TokenTree* b = &copy;
  int depth = 0;
  while (a->kind == TokenTree::Kind::Group) {
    ASSERT_EQ(b->stream.size(), 2u);
    a = &a->stream[0];
    b = &b->stream[0];
    ++depth;
  }
  EXPECT_EQ(depth, kDepth);
  EXPECT_EQ(b->text, "core");
}

TEST(Quote, WritesTemplatesWithOneSpanAndInterpolates) {
  Span s = Span::of(5);
  Span input = Span::of(9);
  TokenStream name{TokenTree::ident("Thing", input)};
  TokenStream out =
      quote(s, "impl :: core :: fmt :: Display for NAME < 'a > { fn f ( ) -> r#type { } } EMPTY",
            {{"NAME", name}, {"EMPTY", TokenStream{}}});
  EXPECT_EQ(to_text(out),
            "impl :: core :: fmt :: Display for Thing < 'a > { fn f ( ) -> r#type { } }");
  ASSERT_EQ(out.size(), 17u);
  EXPECT_EQ(out[0].span, s);
  EXPECT_EQ(out[1].spacing, Spacing::Joint);
  EXPECT_EQ(out[2].spacing, Spacing::Alone);
  EXPECT_EQ(out[11].span, input);  // interpolated tokens keep their span
  EXPECT_EQ(out.back().kind, TokenTree::Kind::Group);
  EXPECT_EQ(out.back().span, s);
}

TEST(Quote, AnUnbalancedTemplateIsAnInternalError) {
  for (Template tmpl : {Template("fn f ( ) {"), Template("a ) b"), Template("( ]")})
    EXPECT_ANY_THROW(quote(Span::call_site(), tmpl)) << tmpl.text();
}

TEST(ErrorReport, RendersEightTreesPerMessageAtStartAndEnd) {
  ErrorReport r = ErrorReport::across(Span::of(1), Span::of(2), "bad \"thing\" \\ here");
  TokenStream ts = r.render();
  EXPECT_EQ(to_text(ts), ":: core :: compile_error ! { \"bad \\\"thing\\\" \\\\ here\" }");
  ASSERT_EQ(ts.size(), 8u);
  // Located at the report's ends, resolved at the call site whatever
  // edition wrote the tokens.
  const Span cs = Span::call_site();
  for (int i = 0; i < 7; ++i) EXPECT_EQ(ts[i].span, Span::of(1).resolved_at(cs)) << i;
  EXPECT_EQ(ts[7].span, Span::of(2).resolved_at(cs));
  ASSERT_EQ(ts[7].stream.size(), 1u);
  EXPECT_EQ(ts[7].stream[0].text, "bad \"thing\" \\ here");  // the value, escaped by the host
  EXPECT_EQ(ts[7].stream[0].span, Span::of(2).resolved_at(cs));

  ErrorReport one = ErrorReport::at(Span::of(3), "x");
  for (const TokenTree& t : one.render()) EXPECT_EQ(t.span.loc, 3u);
}

TEST(Buffer, RebuildsRangesAndSpansGroupsWhole) {
  Buffer buf;
  buf.push_punct('#', Spacing::Alone, Span::of(1));
  buf.push_open(Delimiter::Bracket, Span::of(2), Span::of(2), Span::of(4));
  buf.push_ident("from", false, Span::of(3));
  buf.push_close();
  ASSERT_TRUE(buf.finish());
  Range attr{&buf, 0, 4};
  EXPECT_EQ(attr.text(), "# [ from ]");
  EXPECT_EQ(attr.first_span(), Span::of(1));
  EXPECT_EQ(attr.last_span(), Span::of(2));  // the bracket group as one tree
  EXPECT_EQ(Range{}.first_span(), Span::call_site());
}

TEST(Buffer, DeepNestingIsStoredAndPrintedWithoutRecursion) {
  constexpr int kDepth = 100000;
  Buffer buf;
  for (int i = 0; i < kDepth; ++i) buf.push_open(Delimiter::Parenthesis, Span{}, Span{}, Span{});
  for (int i = 0; i < kDepth; ++i) buf.push_close();
  ASSERT_TRUE(buf.finish());
  EXPECT_EQ(buf.skip(0), buf.end());
  EXPECT_EQ(buf[0].match, static_cast<std::uint32_t>(2 * kDepth - 1));
  Buffer unbalanced;
  unbalanced.push_close();
  EXPECT_FALSE(unbalanced.finish());
}

}  // namespace
}  // namespace fw
