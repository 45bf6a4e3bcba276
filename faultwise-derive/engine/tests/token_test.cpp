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
      Token::punct(':', Spacing::Joint, cs),
      Token::punct(':', Spacing::Alone, cs),
      Token::ident("core", cs),
      Token::punct('\'', Spacing::Joint, cs),
      Token::ident("a", cs),
      Token::punct('=', Spacing::Joint, cs),
      Token::punct('>', Spacing::Alone, cs),
      // A joint punctuation followed by an identifier is not glued.
      Token::punct('-', Spacing::Joint, cs),
      Token::ident("x", cs, true),
  };
  extend(ts, group(Delimiter::Parenthesis, {}, cs));
  extend(ts, group(Delimiter::Brace, {Token::ident("a", cs), Token::punct(',', Spacing::Alone, cs)},
                   cs));
  extend(ts, group(Delimiter::None, {Token::ident("inv", cs)}, cs));
  ts.push_back(Token::string_lit("say \"hi\" \\", cs));
  ts.push_back(Token::unsuffixed(7, cs));
  EXPECT_EQ(to_text(ts), ":: core 'a => - r#x ( ) { a , } inv \"say \\\"hi\\\" \\\\\" 7");
}

TEST(Text, CopiesOutliveTheirSourceAndAreDroppedWithTheirArena) {
  // Single characters, short and long text: each copy outlives its source.
  for (std::string value : {std::string("a"), std::string(16, 'x'), std::string(5000, 'y')}) {
    auto* source = new std::string(value);
    Text copy(*source);
    delete source;
    EXPECT_EQ(copy, value);
  }
  Text fixed = Text::fixed("a literal longer than sixteen bytes");
  EXPECT_EQ(fixed.data(), std::string_view("a literal longer than sixteen bytes").data());
  // Arenas nest: text made while an inner one is current is kept by it,
  // and the outer one is current again after it.
  TextArena outer;
  Text before("made in the outer arena");
  {
    TextArena inner;
    Text inside(std::string(20000, 'z'));  // larger than a chunk
    EXPECT_EQ(inside.size(), 20000u);
  }
  Text after("made in the outer arena again");
  EXPECT_EQ(before, "made in the outer arena");
  EXPECT_EQ(after, "made in the outer arena again");
}

TEST(TokenStream, GrowsCopiesAndAppendsWithoutLosingTokens) {
  const Span s = Span::call_site();
  TokenStream ts;
  for (int i = 0; i < 100; ++i) {
    if (i % 3)
      ts.push_back(Token::ident("long_identifier_" + std::to_string(i), s));
    else
      extend(ts, group(Delimiter::Bracket, {Token::unsuffixed(i, s)}, s));
  }
  const std::string text = to_text(ts);
  TokenStream copy = ts;
  EXPECT_EQ(to_text(copy), text);
  extend(copy, copy);  // appending a stream to itself reads it first
  EXPECT_EQ(to_text(copy), text + " " + text);
  TokenStream moved = std::move(ts);
  extend(moved, TokenStream(moved.begin(), moved.begin() + 4));
  EXPECT_EQ(to_text(moved), text + " [ 0 ] long_identifier_1");
  EXPECT_TRUE(ts.empty());       // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(moved.skip(0), 3u);  // past the group's Close
  EXPECT_EQ(moved.skip(3), 4u);
}

TEST(TokenStream, DeepTreesAreFlatTokens) {
  constexpr int kDepth = 100000;
  const Span s = Span::call_site();
  TokenStream t;
  for (int i = 0; i < kDepth; ++i) t.push_back(Token::open(Delimiter::Parenthesis, s));
  t.push_back(Token::ident("core", s));
  for (int i = 0; i < kDepth; ++i) {
    t.push_back(Token::punct(',', Spacing::Alone, s));
    t.push_back(Token::close(Delimiter::Parenthesis, s));
  }
  ASSERT_EQ(t.size(), 3u * kDepth + 1);
  EXPECT_EQ(to_text(group(Delimiter::Bracket, TokenStream(&t[kDepth - 1], &t[kDepth + 3]), s)),
            "[ ( core , ) ]");
  EXPECT_EQ(t.skip(0), t.size());
  EXPECT_EQ(t[kDepth].text, "core");
  TokenStream copy = t;
  EXPECT_EQ(copy[kDepth].text, "core");
}

TEST(Quote, WritesTemplatesWithOneSpanAndInterpolates) {
  Span s = Span::of(5);
  Span input = Span::of(9);
  TokenStream name{Token::ident("Thing", input)};
  TokenStream out =
      quote(s, "impl :: core :: fmt :: Display for NAME < 'a > { fn f ( ) -> r#type { } } EMPTY",
            {{"NAME", name}, {"EMPTY", TokenStream{}}});
  EXPECT_EQ(to_text(out),
            "impl :: core :: fmt :: Display for Thing < 'a > { fn f ( ) -> r#type { } }");
  ASSERT_EQ(out.size(), 27u);
  EXPECT_EQ(out[0].span, s);
  EXPECT_EQ(out[1].spacing, Spacing::Joint);
  EXPECT_EQ(out[2].spacing, Spacing::Alone);
  EXPECT_EQ(out[11].span, input);  // interpolated tokens keep their span
  EXPECT_EQ(out.back().kind, Token::Kind::Close);
  EXPECT_EQ(out.back().span, s);
}

TEST(Quote, ALargeMovedStreamIsTakenOverOnlyWhenNamedOnce) {
  const Span s = Span::call_site();
  auto arms = [&] {
    TokenStream ts;
    for (int i = 0; i < 300; ++i) ts.push_back(Token::ident("arm", s));
    return ts;
  };
  const std::string words = to_text(arms());
  // Taken over: the tokens before it are moved in front, those after appended.
  TokenStream big = arms();
  const Token* array = big.data();
  TokenStream out = quote(s, "match x { ARMS } ;", {{"ARMS", std::move(big)}});
  EXPECT_EQ(to_text(out), "match x { " + words + " } ;");
  EXPECT_EQ(out.size(), 305u);
  EXPECT_EQ(out.data(), array);  // grown to 512 tokens, it had the room
  // Named twice, it is copied both times.
  EXPECT_EQ(to_text(quote(s, "ARMS ARMS", {{"ARMS", arms()}})), words + " " + words);
  // Into a stream that already holds more than a few tokens, it is appended.
  TokenStream long_head = arms();
  quote_into(long_head, s, "{ ARMS }", {{"ARMS", arms()}});
  EXPECT_EQ(to_text(long_head), words + " { " + words + " }");
}

// A template that does not balance its delimiters does not compile
// (tests/compile_fail/); arguments and placeholders are checked as it runs.
TEST(Quote, ArgumentsAndPlaceholdersMustAgree) {
  const TokenStream x{Token::ident("x", Span::call_site())};
  const auto fails = [](auto call, const char* message) {
    try {
      call();
      ADD_FAILURE() << "no internal error, expected: " << message;
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  };
  fails([&] { quote(Span::call_site(), "f ( BODDY )", {{"BODY", x}}); },
        "template placeholder BODDY has no argument: f ( BODDY )");
  fails([&] { quote(Span::call_site(), "f ( BODY )"); },
        "template placeholder BODY has no argument");
  fails(
      [&] {
        quote(Span::call_site(), "f ( BODY )", {{"BODY", x}, {"EXTRA", x}});
      },
      "quote argument EXTRA is not a word of its template");
  fails([&] { quote(Span::call_site(), "f ( x )", {{"request", x}}); },
        "quote argument request is not a word of its template");
  // A word that is not a placeholder may be an argument, to give it a span
  // of its own; single capitals and mixed case are words.
  EXPECT_EQ(to_text(quote(Span::call_site(), "f ( request ) T Self", {{"request", x}})),
            "f ( x ) T Self");
  EXPECT_EQ(to_text(quote(Span::call_site(), "A1 A1 B_", {{"A1", x}, {"B_", x}})), "x x x");
}

TEST(ErrorReport, RendersEightTreesPerMessageAtStartAndEnd) {
  ErrorReport r = ErrorReport::across(Span::of(1), Span::of(2), "bad \"thing\" \\ here");
  TokenStream ts = r.render();
  EXPECT_EQ(to_text(ts), ":: core :: compile_error ! { \"bad \\\"thing\\\" \\\\ here\" }");
  ASSERT_EQ(ts.size(), 10u);  // eight trees, the last a group of one
  // Located at the report's ends, resolved at the call site whatever
  // edition wrote the tokens.
  const Span cs = Span::call_site();
  for (int i = 0; i < 7; ++i) EXPECT_EQ(ts[i].span, Span::of(1).resolved_at(cs)) << i;
  EXPECT_EQ(ts[7].span, Span::of(2).resolved_at(cs));
  ASSERT_EQ(ts[9].kind, Token::Kind::Close);
  EXPECT_EQ(ts[8].text, "bad \"thing\" \\ here");  // the value, escaped by the host
  EXPECT_EQ(ts[8].span, Span::of(2).resolved_at(cs));
  EXPECT_EQ(ts[9].span, Span::of(2).resolved_at(cs));

  ErrorReport one = ErrorReport::at(Span::of(3), "x");
  for (const Token& t : one.render()) EXPECT_EQ(t.span.loc, 3u);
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

TEST(Buffer, ARangeThatCutsAGroupStillYieldsBalancedTokens) {
  // x ( a ( b ) ) y
  Buffer buf;
  buf.push_ident("x", false, Span::of(1));
  buf.push_open(Delimiter::Parenthesis, Span::of(2), Span::of(2), Span::of(2));
  buf.push_ident("a", false, Span::of(3));
  buf.push_open(Delimiter::Bracket, Span::of(4), Span::of(4), Span::of(4));
  buf.push_ident("b", false, Span::of(5));
  buf.push_close();
  buf.push_close();
  buf.push_ident("y", false, Span::of(6));
  ASSERT_TRUE(buf.finish());
  EXPECT_EQ(to_text(buf.stream(0, 5)), "x ( a [ b ] )");  // open groups are closed
  EXPECT_EQ(to_text(buf.stream(4, 8)), "b y");            // stray closes are dropped
  TokenStream cut = buf.stream(0, 4);
  ASSERT_EQ(cut.back().kind, Token::Kind::Close);
  EXPECT_EQ(cut.back().span, Span::of(2));  // at the group's span
  EXPECT_EQ(cut.skip(1), cut.size());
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
