// The pieces the struct and enum generators share, checked in the
// canonical token text.
#include "derive/expand_helpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "derive/ast.h"
#include "parsed_item.h"
#include "syntax/parse.h"
#include "tokens/lexer.h"

namespace fw {
namespace {

// The fields of a struct item as the model holds them.
class StructFields {
 public:
  // If the source does not parse or the model refuses the item, s_ stays null and fields() is
  // empty, so a test asserts the number of fields before it indexes them.
  explicit StructFields(std::string_view src) : parsed_(src) {
    if (!parsed_.ok()) return;
    Result<Struct> s = Struct::from_node(*parsed_.item);
    if (s.ok()) s_ = std::make_unique<Struct>(std::move(s.value()));
  }
  const Vec<Field>& fields() const {
    // A static empty list, so that a reference can be returned even when there is no struct to
    // point into.
    static const Vec<Field> none;
    return s_ ? s_->fields : none;
  }

 private:
  // Declared before s_ and so destroyed after it, since the model may refer to the parse.
  testing::ParsedItem parsed_;
  std::unique_ptr<Struct> s_;
};

// All three ways of writing no fields give `{ }`, `S()` included. Tuple fields are bound by
// position as `_0`, `_1`. `gen` comes out as `r#gen` although the source writes it plain, and
// `r#b` keeps its prefix.
TEST(ExpandHelpers, FieldsPat) {
  const struct {
    const char* src;
    const char* pat;
  } cases[] = {
      {"struct S;", "{ }"},
      {"struct S {}", "{ }"},
      {"struct S();", "{ }"},
      {"struct S(u8);", "( _0 )"},
      {"struct S(u8, u16, u32);", "( _0 , _1 , _2 )"},
      {"struct S { a: u8, b: u8 }", "{ a , b }"},
      {"struct S { r#type: u8, r#b: u8, gen: u8 }", "{ r#type , r#b , r#gen }"},
  };
  for (const auto& c : cases) {
    StructFields s(c.src);
    EXPECT_EQ(to_text(fields_pat(s.fields())), c.pat) << c.src;
  }
}

// The last path segment must be `Option` with exactly one type argument, whatever path leads to
// it. A reference or parentheses around it rule it out, and only one layer is peeled:
// `Option<Option<T>>` gives `Option<T>`.
TEST(ExpandHelpers, OptionTypes) {
  const struct {
    const char* ty;
    const char* unoptional;  // nullptr: not an Option, unoptional_type is the whole type
  } cases[] = {
      {"Option", nullptr},
      {"Option<>", nullptr},
      {"Option<T, U>", nullptr},
      {"Option<'a>", nullptr},
      {"Option<N = T>", nullptr},
      {"&Option<T>", nullptr},
      {"(Option<T>)", nullptr},
      {"Option(T)", nullptr},
      {"r#Option<T>", nullptr},
      {"Box<Option<T>>", nullptr},
      {"Option<T>", "T"},
      {"Option<T,>", "T"},
      {"std::option::Option<Box<dyn Error>>", "Box < dyn Error >"},
      {"<X as Trait>::Option<T>", "T"},
      {"my::Option<&'a str>", "& 'a str"},
      {"Option<Option<T>>", "Option < T >"},
      // A macro fragment holding an Option, or its parameter.
      {"⟦ Option<T> ⟧", "T"},
      {"⟦ ⟦ std::option::Option<⟦ E ⟧> ⟧ ⟧", "E"},
      {"&⟦ Option<T> ⟧", nullptr},
  };
  for (const auto& c : cases) {
    SourceMap map;
    LexResult lexed = lex(c.ty, map);
    ASSERT_TRUE(lexed.ok()) << c.ty;
    std::unique_ptr<Buffer> buf = testing::with_invisible_groups(*lexed.buffer);
    ASSERT_TRUE(buf) << c.ty;
    ParseStream ps = ParseStream::top(*buf);
    Result<Type> ty = parse_type(ps);
    ASSERT_TRUE(ty.ok()) << c.ty;
    EXPECT_EQ(type_is_option(ty.value()), c.unoptional != nullptr) << c.ty;
    // A type that is no Option must come back whole, so its own tokens supply the expected text.
    EXPECT_EQ(to_text(unoptional_type(ty.value())),
              c.unoptional ? c.unoptional : to_text(ty.value().range.tokens()))
        << c.ty;
  }
}

TEST(ExpandHelpers, FromInitializer) {
  StructFields tuple("struct S(#[from] Option<E>, Backtrace);");
  ASSERT_EQ(tuple.fields().size(), 2u);
  const Ident source{Text("source"), false, Span::of(7)};
  TokenStream init = from_initializer(tuple.fields()[0], &tuple.fields()[1], nullptr, source);
  EXPECT_EQ(to_text(init),
            "{ 0 : :: core :: option :: Option :: Some ( source ) , 1 : :: core :: convert :: From :: from ( :: faultwise :: __private :: Backtrace :: capture ( ) ) , }");
  // Skipping the tree at 0 must land at the end, which shows that the braces enclose everything.
  ASSERT_EQ(init.skip(0), init.size());  // one group
  ASSERT_GE(init.size(), 5u);
  // Token 0 is the opening brace, so token 1 is the field's index. Rust accepts `0:` as a field
  // name but not `0usize:`.
  EXPECT_EQ(init[1].lit_form, Token::LitForm::Unsuffixed);

  // With null for the backtrace and the location, only the `#[from]` entry is written.
  StructFields named("struct S { #[from] cause: E }");
  ASSERT_EQ(named.fields().size(), 1u);
  EXPECT_EQ(to_text(from_initializer(named.fields()[0], nullptr, nullptr, source)),
            "{ cause : source , }");

  // The location after the backtrace, whatever the order of the fields.
  StructFields located("struct S(&'static Location<'static>, #[from] E, Backtrace);");
  // Each entry keeps its declared index, here 1, 2, 0, which a braced initialiser allows in any
  // order.
  ASSERT_EQ(located.fields().size(), 3u);
  EXPECT_EQ(to_text(from_initializer(located.fields()[1], &located.fields()[2],
                                     &located.fields()[0], source)),
            "{ 1 : source , 2 : :: core :: convert :: From :: from ( :: faultwise :: __private :: Backtrace :: capture ( ) ) , 0 : :: core :: panic :: Location :: caller ( ) , }");
}

TEST(ExpandHelpers, UseAsDisplay) {
  EXPECT_TRUE(use_as_display(false).empty());
  // `as _` brings the trait's methods into scope without adding a name that could clash with the
  // user's.
  EXPECT_EQ(to_text(use_as_display(true)), "use :: faultwise :: __private :: AsDisplay as _ ;");
}

}  // namespace
}  // namespace fw
