// Type-parameter detection, inferred bounds, the generics split for an
// impl, and the fallback expansion that uses it.
#include <gtest/gtest.h>

#include <string>

#include "builder/quote.h"
#include "derive/fallback.h"
#include "derive/generics.h"
#include "derive/lib.h"
#include "parsed_item.h"

namespace fw {
namespace {

using testing::ParsedItem;

// The field types of `struct S<T, const C: usize> { f: TYPE }` checked
// against the item's parameters.
TEST(ParamsInScope, IntersectsOnlyThroughPathTypes) {
  struct Case {
    const char* type;
    bool mentions;
  } cases[] = {
      {"T", true},
      {"T::Item", true},
      {"Vec<T>", true},
      {"Option<Box<T>>", true},
      {"<T as Trait>::Output", true},
      {"T<U>", false},  // a segment with arguments is not the parameter itself
      {"Wrap<T<U>>", false},
      {"X<U<T>>", true},  // ... but its arguments are crawled
      {"&T", false},
      {"&'a mut T", false},
      {"[T; 4]", false},
      {"(T, u8)", false},
      {"Box<dyn Trait<T>>", false},
      {"fn(T)", false},
      {"Vec<&T>", false},
      {"Option<(T,)>", false},
      {"C", false},  // a const parameter
      {"Self", false},
      {"std::T", false},  // only the first segment names a parameter
      {"Fn(T) -> T", false},
  };
  for (const Case& c : cases) {
    ParsedItem p(std::string("struct S<'a, T, const C: usize> { f: ") + c.type + " }");
    ASSERT_TRUE(p.ok()) << c.type << ": " << p.failure;
    ParamsInScope scope(p.item->generics);
    EXPECT_EQ(scope.intersects(p.item->fields.fields[0].ty), c.mentions) << c.type;
  }
}

TokenStream tokens(const char* tmpl) { return quote(Span::call_site(), tmpl); }

TEST(InferredBounds, MergesByTextInFirstInsertionOrder) {
  ParsedItem p("struct S<T, U> { a: T }");
  ASSERT_TRUE(p.ok()) << p.failure;
  InferredBounds b;
  EXPECT_EQ(to_text(b.augment_where_clause(p.item->generics)), "");
  b.insert(tokens("U"), tokens("B"));
  b.insert(tokens("T"), tokens(":: core :: fmt :: Display"));
  b.insert(tokens("T"), tokens(":: core :: fmt :: Debug"));
  b.insert(tokens("T"), tokens(":: core :: fmt :: Display"));
  EXPECT_EQ(to_text(b.augment_where_clause(p.item->generics)),
            "where U : B , T : :: core :: fmt :: Display + :: core :: fmt :: Debug");
}

TEST(InferredBounds, AppendsToTheItemsWhereClause) {
  struct Case {
    const char* item;
    const char* where;
  } cases[] = {
      {"struct S<T> where T: Clone { a: T }", "where T : Clone , T : X"},
      {"struct S<T> where T: Clone, { a: T }", "where T : Clone , T : X"},  // no doubled comma
      {"struct S<T> where { a: T }", "where T : X"},
  };
  for (const Case& c : cases) {
    ParsedItem p(c.item);
    ASSERT_TRUE(p.ok()) << c.item << ": " << p.failure;
    InferredBounds b;
    b.insert(tokens("T"), tokens("X"));
    EXPECT_EQ(to_text(b.augment_where_clause(p.item->generics)), c.where) << c.item;
  }
  // With nothing inferred, an item's own clause stays, and an empty one
  // prints as nothing at all.
  ParsedItem own("struct S<T> where T: Clone { a: T }");
  EXPECT_EQ(to_text(InferredBounds{}.augment_where_clause(own.item->generics)), "where T : Clone");
  ParsedItem empty("struct S<T> where { a: T }");
  EXPECT_EQ(to_text(InferredBounds{}.augment_where_clause(empty.item->generics)), "");
}

TEST(SplitForImpl, DropsDefaultsAndPutsLifetimesFirst) {
  struct Case {
    const char* item;
    const char* impl_generics;
    const char* ty_generics;
    const char* where_clause;
    const char* predicates;
  } cases[] = {
      {"struct S<'a, T: Clone = u8, const N: usize = 3>(T);", "< 'a , T : Clone , const N : usize >",
       "< 'a , T , N >", "", ""},
      {"struct S<T, 'a: 'b, 'b>(T);", "< 'a : 'b , 'b , T >", "< 'a , 'b , T >", "", ""},
      {"struct S<#[cfg(x)] T: ?Sized>(Box<T>);", "< # [ cfg ( x ) ] T : ? Sized >", "< T >", "", ""},
      {"struct S<T>(T) where T: Clone;", "< T >", "< T >", "where T : Clone", "T : Clone ,"},
      {"struct S<T>(T) where T: Clone, T: Copy,;", "< T >", "< T >", "where T : Clone , T : Copy ,",
       "T : Clone , T : Copy ,"},
      {"struct S<T>(T) where;", "< T >", "< T >", "", ""},
      {"struct S;", "", "", "", ""},
  };
  for (const Case& c : cases) {
    ParsedItem p(c.item);
    ASSERT_TRUE(p.ok()) << c.item << ": " << p.failure;
    SplitGenerics g = split_for_impl(p.item->generics);
    EXPECT_EQ(to_text(g.impl_generics), c.impl_generics) << c.item;
    EXPECT_EQ(to_text(g.ty_generics), c.ty_generics) << c.item;
    EXPECT_EQ(to_text(g.where_clause), c.where_clause) << c.item;
    EXPECT_EQ(to_text(g.where_predicates), c.predicates) << c.item;
  }
}

const char* const kFallbackTail =
    "# [ allow ( unused_qualifications ) ] # [ automatically_derived ] impl :: core :: fmt :: Display for U "
    "{ fn fmt ( & self , __formatter : & mut :: core :: fmt :: Formatter ) -> :: core :: fmt :: Result "
    "{ :: core :: unreachable ! ( ) } }";

TEST(Fallback, UnionIsRefusedWithMinimalImpls) {
  ParsedItem p("#[error(\"never read\")] pub union U { a: u8, b: u16 }");
  ASSERT_TRUE(p.ok()) << p.failure;
  TokenStream out = derive_error(*p.buf);
  EXPECT_EQ(to_text(out),
            std::string(":: core :: compile_error ! { \"union as errors are not supported\" } "
                        "# [ allow ( unused_qualifications ) ] # [ automatically_derived ] "
                        "impl :: faultwise :: __private :: Error for U where for < 'workaround > U : "
                        ":: core :: fmt :: Debug , { } ") +
                kFallbackTail);
  // The report runs from the item's first token to its last.
  EXPECT_EQ(p.at(out[0].span), "1:1");
  EXPECT_EQ(p.at(out[7].span), "1:36");  // the brace group, as one tree
  // The item's name keeps its location but resolves at the call site.
  const TokenTree& name = out[out.size() - 2];  // `... Display for U { ... }`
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
  EXPECT_NE(text.find("impl < T > :: core :: fmt :: Display for S < T > where T : Clone {"), std::string::npos)
      << text;
}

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
    EXPECT_EQ(text.rfind(":: core :: compile_error ! { \"nesting too deep\" }", 0), 0u) << text.substr(0, 200);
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
