/*
 * Checks how a parsed item becomes the derive's model: the kind of each field list, the members,
 * the attributes and the errors. A test hands source text to `Converted`, which parses it and then
 * runs `Input::from_node`; the parse has to succeed before anything in the model may be looked at.
 * The model refers back to the syntax tree, so links are compared by address against `p.item`. The
 * tests of enums cover what a variant takes over from its enum, and the last test fixes the order
 * in which errors are found.
 */
#include "derive/ast.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "derive/messages.h"
#include "parsed_item.h"

namespace fw {
namespace {

using testing::expect_report;
using testing::Marked;
using testing::ParsedItem;

// An item parsed and converted; the model points into `p`.
struct Converted {
  // Declared before `input`, so it is built first and destroyed last; the model in `input` holds
  // pointers into it.
  ParsedItem p;
  // Stays empty when the source does not parse, which keeps a parse failure apart from a failed
  // conversion.
  std::optional<Result<Input>> input;

  explicit Converted(std::string_view src) : p(src) {
    if (p.ok()) input.emplace(Input::from_node(*p.item));
  }
  bool ok() const { return input && input->ok(); }
  // `p` is asked first because `input` holds no value after a failed parse and may not be
  // dereferenced then.
  std::string why() const {
    if (!p.ok()) return p.failure;
    return input->ok() ? "" : input->error().text();
  }
  const Struct& as_struct() const { return input->value().as_struct(); }
  const Enum& as_enum() const { return input->value().as_enum(); }
};

TEST(ContainerKind, Texts) {
  const std::pair<ContainerKind, const char*> cases[] = {
      {ContainerKind::Struct, "struct"},
      {ContainerKind::TupleStruct, "tuple struct"},
      {ContainerKind::UnitStruct, "unit struct"},
      {ContainerKind::StructVariant, "struct variant"},
      {ContainerKind::TupleVariant, "tuple variant"},
      {ContainerKind::UnitVariant, "unit variant"},
  };
  for (auto [k, text] : cases) EXPECT_STREQ(container_kind_text(k), text);
}

// The brackets decide and not the number of fields: `struct S {}` is a Struct and `struct S();` a
// TupleStruct, while a bare `struct S;` is the unit kind.
TEST(ContainerKind, ByShapeOfTheFieldList) {
  const std::pair<const char*, ContainerKind> structs[] = {
      {"struct S;", ContainerKind::UnitStruct},     {"struct S {}", ContainerKind::Struct},
      {"struct S();", ContainerKind::TupleStruct},  {"struct S { a: A }", ContainerKind::Struct},
      {"struct S(A);", ContainerKind::TupleStruct},
  };
  for (auto [src, kind] : structs) {
    ParsedItem p(src);
    ASSERT_TRUE(p.ok()) << src << ": " << p.failure;
    EXPECT_EQ(container_kind_of_struct(p.item->fields), kind) << src;
  }
  ParsedItem e("enum E { A, B {}, C(), D { x: X }, F(Y) }");
  ASSERT_TRUE(e.ok()) << e.failure;
  const ContainerKind expected[] = {ContainerKind::UnitVariant, ContainerKind::StructVariant,
                                    ContainerKind::TupleVariant, ContainerKind::StructVariant,
                                    ContainerKind::TupleVariant};
  ASSERT_EQ(e.item->variants.size(), 5u);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(container_kind_of_variant(e.item->variants[i]), expected[i]);
}

TEST(Struct, EmptyFieldLists) {
  for (const char* src : {"struct S;", "struct S {}", "struct S();"}) {
    Converted c(src);
    ASSERT_TRUE(c.ok()) << src << ": " << c.why();
    EXPECT_TRUE(c.as_struct().fields.empty()) << src;
    EXPECT_EQ(c.as_struct().ident.text, "S");
    EXPECT_EQ(c.as_struct().node, c.p.item.get());
    EXPECT_EQ(c.as_struct().generics, &c.p.item->generics);
  }
}

// Tuple fields have no written name, so a member is its position, counted from 0, with the call
// site as its span.
TEST(Struct, PositionalMembersAtTheCallSite) {
  Converted c("struct S(A, B, C);");
  ASSERT_TRUE(c.ok()) << c.why();
  const Vec<Field>& fields = c.as_struct().fields;
  ASSERT_EQ(fields.size(), 3u);
  for (std::uint32_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(fields[i].member.is_named());
    EXPECT_EQ(fields[i].member.index(), i);
    EXPECT_EQ(fields[i].member.span(), Span::call_site());
    EXPECT_EQ(fields[i].node, &c.p.item->fields.fields[i]);
    EXPECT_EQ(fields[i].ty, &c.p.item->fields.fields[i].ty);
  }
}

TEST(Struct, RawNamedMember) {
  Converted c("struct S { r#type: A, value: B }");
  ASSERT_TRUE(c.ok()) << c.why();
  const Vec<Field>& fields = c.as_struct().fields;
  ASSERT_EQ(fields.size(), 2u);
  const MemberUnraw& m = fields[0].member;
  EXPECT_EQ(m.display(), "type");
  // Equality goes by the name alone: the other side is built without `r#` and at span 99.
  EXPECT_EQ(m, MemberUnraw::named(IdentUnraw(Ident{Text("type"), false, Span::of(99)})));
  // Unlike `display`, `equals_text` compares the spelling with its prefix, so a raw field answers
  // to `r#type` and not to `type`.
  EXPECT_FALSE(m.equals_text("type"));
  EXPECT_TRUE(m.equals_text("r#type"));
  EXPECT_EQ(c.p.at(m.span()), "1:12");
  EXPECT_TRUE(fields[1].member.equals_text("value"));
}

// Type parameters count, bare as in `T` or nested as in `Vec<T>`. The const parameter `N` and the
// lifetime `'a` do not.
TEST(Struct, ContainsGeneric) {
  Converted c("struct S<'a, T, const N: usize> { a: T, b: Vec<T>, c: u8, d: [u8; N], e: &'a str }");
  ASSERT_TRUE(c.ok()) << c.why();
  const Vec<Field>& f = c.as_struct().fields;
  ASSERT_EQ(f.size(), 5u);
  EXPECT_TRUE(f[0].contains_generic);
  EXPECT_TRUE(f[1].contains_generic);
  EXPECT_FALSE(f[2].contains_generic);
  EXPECT_FALSE(f[3].contains_generic);
  EXPECT_FALSE(f[4].contains_generic);
}

TEST(Struct, AttributesOfItemAndFields) {
  Converted c("#[error(\"x\")] struct S { #[source] a: A, #[from] #[backtrace] b: B }");
  ASSERT_TRUE(c.ok()) << c.why();
  const Struct& s = c.as_struct();
  EXPECT_TRUE(s.attrs.display);
  EXPECT_TRUE(s.fields[0].attrs.source);
  EXPECT_FALSE(s.fields[0].attrs.from);
  EXPECT_TRUE(s.fields[1].attrs.from);
  EXPECT_EQ(s.fields[1].attrs.backtrace, &c.p.item->fields.fields[1].attrs[1]);
}

// Conversion rewrites `{path}` to `{__display_path}` and records a binding for the new name;
// reading the attribute by itself leaves the string as written.
TEST(Struct, DisplayIsExpandedAgainstItsFields) {
  Converted c("#[error(\"{path}\")] struct S { path: P }");
  ASSERT_TRUE(c.ok()) << c.why();
  const Display& d = *c.as_struct().attrs.display;
  EXPECT_EQ(d.format_string.value, "{__display_path}");
  ASSERT_EQ(d.bindings.size(), 1u);
  EXPECT_TRUE(d.needs_as_display);
}

TEST(Enum, NoVariants) {
  Converted c("#[error(\"e\")] enum E {}");
  ASSERT_TRUE(c.ok()) << c.why();
  EXPECT_TRUE(c.as_enum().variants.empty());
  EXPECT_EQ(c.as_enum().ident.text, "E");
}

// A variant with a format string, `fmt` or `transparent` of its own takes none of the three from
// the enum; one with none of them takes what the enum has, here both "e" and `g`. `#[source]` is
// not handed down: F shows none although the enum carries it, and A has its own.
TEST(Enum, TakeOver) {
  Converted c(
      "#[error(\"e\")] #[error(fmt = g)] #[source] enum E {"
      " #[source] A,"
      " #[error(transparent)] B(X),"
      " #[error(\"own\")] C,"
      " #[error(fmt = f)] D,"
      " F { #[from] x: X } }");
  ASSERT_TRUE(c.ok()) << c.why();
  const Enum& e = c.as_enum();
  ASSERT_EQ(e.variants.size(), 5u);
  struct Expected {
    const char* display;  // format string, or "-"
    const char* fmt;      // path text, or "-"
    bool transparent;
    bool source;
  };
  const Expected expected[] = {
      {"e", "g", false, true},  {"-", "-", true, false},  {"own", "-", false, false},
      {"-", "f", false, false}, {"e", "g", false, false},
  };
  for (int i = 0; i < 5; ++i) {
    const Attrs& a = e.variants[i].attrs;
    SCOPED_TRACE(e.variants[i].ident.text);
    EXPECT_EQ(a.display ? a.display->format_string.value : "-", expected[i].display);
    EXPECT_EQ(a.fmt ? a.fmt->path.range.text() : "-", expected[i].fmt);
    EXPECT_EQ(a.transparent.has_value(), expected[i].transparent);
    EXPECT_EQ(a.source.has_value(), expected[i].source);
    EXPECT_FALSE(a.from);  // never taken from the enum, nor from a field
  }
  // The copies still point at the enum's attributes.
  EXPECT_EQ(e.variants[0].attrs.display->attribute, &c.p.item->attrs[0]);
  EXPECT_EQ(e.variants[0].attrs.fmt->attribute, &c.p.item->attrs[1]);
  EXPECT_TRUE(e.variants[4].fields[0].attrs.from);
  EXPECT_EQ(e.variants[4].node, &c.p.item->variants[4]);
  EXPECT_EQ(e.variants[4].ident.text, "F");
}

// Each variant expands a copy, because the result depends on its fields. Rewriting the shared
// record in place would hand later variants `{__display0}` where they need `{0}`.
TEST(Enum, EachVariantExpandsItsOwnCopy) {
  Converted c("#[error(\"{0}\")] enum E { A(i32), B(u8, u16), C, D { x: X } }");
  ASSERT_TRUE(c.ok()) << c.why();
  const Enum& e = c.as_enum();
  // The enum's own attribute is never expanded.
  EXPECT_EQ(e.attrs.display->format_string.value, "{0}");
  EXPECT_TRUE(e.attrs.display->bindings.empty());
  EXPECT_EQ(e.variants[0].attrs.display->format_string.value, "{__display0}");
  EXPECT_EQ(e.variants[0].attrs.display->bindings.size(), 1u);
  EXPECT_EQ(e.variants[1].attrs.display->bindings.size(), 1u);
  // Without a field 0 the placeholder stays as written.
  EXPECT_EQ(e.variants[2].attrs.display->format_string.value, "{0}");
  EXPECT_TRUE(e.variants[2].attrs.display->bindings.empty());
  EXPECT_EQ(e.variants[3].attrs.display->format_string.value, "{0}");
}

// The extra `x` beside `{0}` is an error once the string is expanded against a tuple variant. Here
// both variants bring their own attribute, so that expansion does not happen.
TEST(Enum, FaultyEnumStringIsNotExpandedWhenEveryVariantHasItsOwn) {
  Converted c("#[error(\"{0}\", x)] enum E { #[error(\"a\")] A(i32), #[error(transparent)] B(X) }");
  EXPECT_TRUE(c.ok()) << c.why();
}

struct OrderCase {
  const char* src;  // with « » markers
  std::string message;
};

// Where a source holds two faults, the one reported shows which step ran first. In `#[error()]
// struct S { #[source(x)] a: A }` the empty `error` is named, so the item's attributes were read
// before the fields.
TEST(Conversion, ReportsTheFirstErrorInOrder) {
  using namespace messages;
  // A std::string, so that `+` joins it with the message that follows.
  const std::string kAtEnd = kEndOfInput;
  const OrderCase cases[] = {
      {"«#[error(foo)] union U »{ a: u8 }", kUnion},
      {"«pub union U »{ a: u8 }", kUnion},
      {"«union U »{ #[source(x)] a: u8 }", kUnion},
      // The item's attributes come before its fields.
      {"#[error(«»)] struct S { #[source(x)] a: A }", kAtEnd + kErrorArgumentExpected},
      // Fields are all read before the struct's format string.
      {"#[error(\"{0}\", x)] struct S(A, #[source «»= 1] B);", kUnexpectedInAttribute},
      {"#[error(\"{0}\", «»x)] struct S(A, #[source] B);", ambiguous_positional("tuple struct")},
      // A repeated marker ends the fields: later fields are not read.
      {"struct S { #[from] «#»[from] a: A, #[source(x)] b: B }", kDuplicateFrom},
      // The enum's attributes come before its variants.
      {"#[error(«»)] enum E { #[source(x)] A }", kAtEnd + kErrorArgumentExpected},
      // Variant by variant: attributes, fields, then the variant's string.
      {"enum E { #[error(\"{0}\", «»x)] A(i32), #[source(x)] B }",
       ambiguous_positional("tuple variant")},
      {"enum E { #[error(\"{0}\", x)] A(#[source «»= 1] i32) }", kUnexpectedInAttribute},
      {"enum E { #[source«»(x)] #[error(\"{0}\", x)] A(i32) }", kUnexpectedInAttribute},
      // A taken-over string is expanded against each variant that takes it.
      {"#[error(\"{0}\", «»x)] enum E { #[error(\"a\")] A(i32), B(u8) }",
       ambiguous_positional("tuple variant")},
  };
  for (const OrderCase& oc : cases) {
    Marked m(oc.src);
    Converted c(m.source);
    // The source has to parse, so that the error checked next can come only from the conversion.
    ASSERT_TRUE(c.p.ok()) << oc.src << ": " << c.p.failure;
    ASSERT_FALSE(c.ok()) << oc.src;
    SCOPED_TRACE(oc.src);
    expect_report(c.p, c.input->error(), m, oc.message);
  }
}

}  // namespace
}  // namespace fw
