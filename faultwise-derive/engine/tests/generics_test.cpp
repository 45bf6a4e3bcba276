// Type-parameter detection, inferred bounds and the generics split for an
// impl.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/quote.h"
#include "derive/generics.h"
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
      // Macro fragments are looked through.
      {"⟦ T ⟧", true},
      {"⟦ ⟦ Vec<⟦ T ⟧> ⟧ ⟧", true},
      {"⟦ &T ⟧", false},
  };
  for (const Case& c : cases) {
    ParsedItem p(std::string("struct S<'a, T, const C: usize> { f: ") + c.type + " }");
    ASSERT_TRUE(p.ok()) << c.type << ": " << p.failure;
    ParamsInScope scope(p.item->generics);
    EXPECT_EQ(scope.intersects(p.item->fields.fields[0].ty), c.mentions) << c.type;
  }
}

TokenStream tokens(Template tmpl) { return quote(Span::call_site(), tmpl); }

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

TEST(InferredBounds, FindsEachTypeAgainAmongMany) {
  // Types arrive out of textual order; each keeps its first place and
  // gathers its bounds whenever it comes back.
  ParsedItem p("struct S<T> { a: T }");
  ASSERT_TRUE(p.ok()) << p.failure;
  InferredBounds b;
  const std::vector<std::string> names = {"M", "C", "X", "A", "Q", "B", "Z", "K"};
  std::string want = "where";
  for (const std::string& n : names) {
    TokenStream ty{Token::ident(n, Span::call_site())};
    b.insert(ty, tokens("One"));
    want += (want == "where" ? " " : " , ") + n + " : One + Two";
  }
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    TokenStream ty{Token::ident(*it, Span::call_site())};
    b.insert(ty, tokens("Two"));
    b.insert(ty, tokens("One"));
  }
  EXPECT_EQ(to_text(b.augment_where_clause(p.item->generics)), want);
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
      {"struct S<'a, T: Clone = u8, const N: usize = 3>(T);",
       "< 'a , T : Clone , const N : usize >", "< 'a , T , N >", "", ""},
      {"struct S<T, 'a: 'b, 'b>(T);", "< 'a : 'b , 'b , T >", "< 'a , 'b , T >", "", ""},
      {"struct S<#[cfg(x)] T: ?Sized>(Box<T>);", "< # [ cfg ( x ) ] T : ? Sized >", "< T >", "",
       ""},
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

}  // namespace
}  // namespace fw
