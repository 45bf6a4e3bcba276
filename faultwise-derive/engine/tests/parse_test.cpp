// The syntax parser: derive inputs printed back through their node ranges,
// types with the structure the derive reads, paths in expression form,
// located errors, refusal of absurd nesting, and literal reading.
#include "syntax/parse.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "deep_input.h"
#include "parsed_item.h"
#include "syntax/literal.h"
#include "syntax/messages.h"
#include "syntax/tree.h"
#include "tokens/lexer.h"

namespace fw {
namespace {

using namespace messages;
using testing::kBudgetStack;
using testing::Lexed;
using testing::Marked;
using testing::repeat;
using testing::run_with_stack;

// A report made at the end of a group or of the input.
std::string at_end(std::string_view message) { return kEndOfInput + std::string(message); }

// ---------------------------------------------------------------------------
// Derive inputs: every node range prints back the tokens it was read from.

std::string dump_fields(const FieldList& fl) {
  // Fields come out in source order, joined with ", ", with attributes first, then the visibility,
  // the name and the type in angle brackets. `{ pub a: u8 }` gives `{vis(pub) a: <u8>}`. The angle
  // brackets show where the type's range begins and ends, so a range that took one token too many
  // would be visible.
  std::string out;
  for (const FieldNode& f : fl.fields) {
    // An empty `out` marks the first field. The test is reliable because a field adds at least its
    // `<` and `>`.
    out += out.empty() ? "" : ", ";
    for (const Attribute& a : f.attrs) out += a.range.text() + " ";
    if (!f.vis.empty()) out += "vis(" + f.vis.text() + ") ";
    // Tuple fields have no identifier and print just their type. `written()` keeps a raw prefix,
    // so a field declared as `r#type` prints as `r#type` and not as `type`.
    if (f.ident) out += f.ident->written() + ": ";
    out += "<" + f.ty.range.text() + ">";
  }
  // The wrapper is what separates three shapes that all have no fields: `struct S {}` gives `{}`,
  // `struct S();` gives `()` and `struct S;` gives `unit`.
  switch (fl.kind) {
    case FieldList::Kind::Named: return "{" + out + "}";
    case FieldList::Kind::Unnamed: return "(" + out + ")";
    case FieldList::Kind::Unit: return "unit";
  }
  // Reached just for a kind that none of the cases covers, so that the function still returns a
  // string.
  return out;
}

// Flattens a parsed item into one line of parts joined with "; ", in a fixed order: attributes,
// visibility, keyword and name, generic parameters, where clause, then the body. The pieces are
// printed from the node ranges rather than rebuilt from the tree, so a range with a wrong end
// changes the string and fails the comparison.
std::string dump(const DeriveInput& d) {
  std::vector<std::string> parts;
  for (const Attribute& a : d.attrs) parts.push_back("attr " + a.range.text());
  if (!d.vis.empty()) parts.push_back("vis " + d.vis.text());
  // Indexed by the numeric value of the kind, so the order here must stay that of the enumerators.
  const char* kinds[] = {"struct", "enum", "union"};
  parts.push_back(std::string(kinds[static_cast<int>(d.kind)]) + " " + d.ident.written());
  for (const GenericParam& p : d.generics.params) {
    // `decl` ends before the `=`, which is why the default is added on its own. `const N: usize =
    // 3` becomes `param const N : usize default 3`.
    std::string s = "param " + p.decl.text();
    if (!p.default_value.empty()) s += " default " + p.default_value.text();
    parts.push_back(s);
  }
  // A clause that is present but has no predicates still prints `where`. That keeps `struct S<T>
  // where;` distinct from `struct S<T>;`, which prints nothing here.
  if (d.generics.where_clause) {
    std::string s = "where";
    for (const WherePredicate& w : d.generics.where_clause->predicates)
      s += " [" + w.range.text() + "]";
    // The last comma lies outside the predicate ranges, so it has to be reported from its own flag
    // or it would be lost from the dump.
    if (d.generics.where_clause->trailing_comma) s += " trailing";
    parts.push_back(s);
  }
  // An enum gets one part per variant and its own `fields` are not printed. With no variants the
  // line simply ends after the name, as `enum E` does.
  if (d.kind == DeriveInput::Kind::Enum) {
    for (const VariantNode& v : d.variants) {
      std::string s = "variant ";
      for (const Attribute& a : v.attrs) s += a.range.text() + " ";
      s += v.ident.written() + " " + dump_fields(v.fields);
      // Printed from the expression's range without its `=`, so `D = 1 << 3` gives `variant D unit
      // = 1 << 3`, where the `=` comes from this line.
      if (!v.discriminant.empty()) s += " = " + v.discriminant.text();
      parts.push_back(s);
    }
  } else {
    parts.push_back(dump_fields(d.fields));
  }
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "; ") + p;
  return out;
}

// The expected strings use the token printer's spacing, with a blank between most tokens but none
// inside joint punctuation. In `b: <Vec < Vec < T >>>` the first two of the closing `>` belong to
// the type and the third is the wrapper that the field dump adds.
TEST(ParseDeriveInput, RoundTripsThroughNodeRanges) {
  struct Case {
    const char* source;
    const char* dump;
  } cases[] = {
      {"struct S;", "struct S; unit"},
      {"struct S {}", "struct S; {}"},
      {"struct S();", "struct S; ()"},
      {"pub struct S { pub a: u8, b: Vec<Vec<T>>, }",
       "vis pub; struct S; {vis(pub) a: <u8>, b: <Vec < Vec < T >>>}"},
      {"pub(crate) struct S(pub T, pub(super) U, pub (u8, u16)) where T: Clone;",
       "vis pub ( crate ); struct S; where [T : Clone]; "
       "(vis(pub) <T>, vis(pub ( super )) <U>, vis(pub) <( u8 , u16 )>)"},
      {"pub(self) struct S<T>(T);", "vis pub ( self ); struct S; param T; (<T>)"},
      {"pub(in crate::a) struct S { r#type: u8, r#fn: &'static str }",
       "vis pub ( in crate :: a ); struct S; {r#type: <u8>, r#fn: <& 'static str>}"},
      {"#[derive(Error)] #[error(\"x\")] #[a::b] #[c = 1] #[d[x]] #[e{y}] struct S;",
       "attr # [ derive ( Error ) ]; attr # [ error ( \"x\" ) ]; attr # [ a :: b ]; "
       "attr # [ c = 1 ]; attr # [ d [ x ] ]; attr # [ e { y } ]; struct S; unit"},
      {"struct S<'a, 'b: 'a + 'static, #[x] T: Clone + ?Sized = u8, const N: usize = 3>;",
       "struct S; param 'a; param 'b : 'a + 'static; param # [ x ] T : Clone + ? Sized default u8; "
       "param const N : usize default 3; unit"},
      {"struct S<const A: i8 = -1, const B: usize = { 1 + 2 }, const C: bool = D, T = Vec<u8>> {}",
       "struct S; param const A : i8 default - 1; param const B : usize default { 1 + 2 }; "
       "param const C : bool default D; param T default Vec < u8 >; {}"},
      {"struct S<T> where T: A + B, for<'a> T: Fn(&'a u8), 'a: 'b + 'c, T::Item: Clone, "
       "<T as X>::Y: Z, Vec<T>: Debug, { a: T }",
       "struct S; param T; where [T : A + B] [for < 'a > T : Fn ( & 'a u8 )] ['a : 'b + 'c] "
       "[T :: Item : Clone] [< T as X >:: Y : Z] [Vec < T >: Debug] trailing; {a: <T>}"},
      {"struct S<T> where;", "struct S; param T; where; unit"},
      {"struct S<T> where T: ;", "struct S; param T; where [T :]; unit"},
      {"enum E { A, #[error(\"b\")] B(u8, #[source] E), C { x: u8 }, D = 1 << 3, F(u8) = f(1, 2), "
       "}",
       "enum E; variant A unit; variant # [ error ( \"b\" ) ] B (<u8>, # [ source ] <E>); "
       "variant C {x: <u8>}; variant D unit = 1 << 3; variant F (<u8>) = f ( 1 , 2 )"},
      {"enum E {}", "enum E"},
      {"enum E<T> where T: Copy { A(T) }", "enum E; param T; where [T : Copy]; variant A (<T>)"},
      {"union U<T: Copy> { a: T, b: u8 }", "union U; param T : Copy; {a: <T>, b: <u8>}"},
      {"struct union;", "struct union; unit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    Lexed lx(c.source);
    Result<DeriveInput> r = parse_derive_input(*lx.buf);
    // A fatal assertion, because reading the value of a failed result would make no sense. It
    // leaves the whole test, so the cases after a failing one are not run.
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(dump(r.value()), c.dump);
    // The dump shows the parts and this checks the whole. The item's range has to span the entire
    // input, including leading attributes and a final `;`, neither of which a wrong outer range
    // would disturb in the dump.
    EXPECT_EQ(r.value().range.text(), lx.text());
  }
}

// Checks how nested ranges relate to each other on one dense item: what a parameter, where clause,
// field or variant includes at its edges, and which line and column its spans report. The columns
// count from 1 in the literal below, so adding or removing a character there shifts the expected
// positions.
TEST(ParseDeriveInput, RangesOfFieldsVariantsGenericsAndWhere) {
  Lexed lx(
      "#[a] pub struct S<'a, T: Tr<'a> = u8> where T: Clone , "
      "{ #[b] pub x: &'a T, y: [T; 4] }");
  Result<DeriveInput> r = parse_derive_input(*lx.buf);
  ASSERT_TRUE(r.ok()) << r.error().text();
  const DeriveInput& d = r.value();
  // The range of the whole list takes in its own angle brackets.
  EXPECT_EQ(d.generics.params_range.text(), "< 'a , T : Tr < 'a > = u8 >");
  const GenericParam& lt = d.generics.params[0];
  EXPECT_EQ(lt.kind, GenericParam::Kind::Lifetime);
  // The identifier holds the name without the apostrophe, while the `name` range prints the
  // lifetime as written. Code that compares names and code that emits tokens therefore need
  // different members.
  EXPECT_EQ(lt.ident.text, "a");
  EXPECT_EQ(lt.name.text(), "'a");
  const GenericParam& t = d.generics.params[1];
  EXPECT_EQ(t.kind, GenericParam::Kind::Type);
  EXPECT_EQ(t.name.text(), "T");
  // Three nested extents of one parameter: `name` is `T`, `decl` adds the bounds and stops before
  // `=`, and `range` runs on through the default.
  EXPECT_EQ(t.decl.text(), "T : Tr < 'a >");
  EXPECT_EQ(t.default_value.text(), "u8");
  EXPECT_EQ(t.range.text(), "T : Tr < 'a > = u8");

  ASSERT_TRUE(d.generics.where_clause);
  const WhereClause& w = *d.generics.where_clause;
  EXPECT_EQ(w.where_token.text(), "where");
  EXPECT_EQ(lx.at(w.where_span), "1:39");
  // The clause's range includes the keyword and the trailing comma, although the predicate itself
  // ends at `Clone`.
  EXPECT_EQ(w.range.text(), "where T : Clone ,");
  EXPECT_TRUE(w.trailing_comma);

  EXPECT_EQ(d.fields.range.text(), "{ # [ b ] pub x : & 'a T , y : [ T ; 4 ] }");
  // The field's range starts at its attribute and stops before the separating comma.
  const FieldNode& x = d.fields.fields[0];
  EXPECT_EQ(x.range.text(), "# [ b ] pub x : & 'a T");
  EXPECT_EQ(x.vis.text(), "pub");
  // A field's type reports from its first to its last token tree.
  const FieldNode& y = d.fields.fields[1];
  // `[T; 4]` is a single bracketed group, hence one token tree, so its first and last spans are
  // the same and point at the opening bracket. The type of `x` has several trees, from `&` in
  // column 70 to `T` in column 74, and so gives two positions.
  EXPECT_EQ(lx.at(y.ty.range.first_span()), "1:80");
  EXPECT_EQ(lx.at(y.ty.range.last_span()), "1:80");
  EXPECT_EQ(lx.at(x.ty.range.first_span()), "1:70");
  EXPECT_EQ(lx.at(x.ty.range.last_span()), "1:74");
  EXPECT_TRUE(y.vis.empty());

  Lexed e("enum E { #[x] A(u8) = 5, B }");
  Result<DeriveInput> re = parse_derive_input(*e.buf);
  ASSERT_TRUE(re.ok()) << re.error().text();
  EXPECT_EQ(re.value().variants[0].range.text(), "# [ x ] A ( u8 ) = 5");
  EXPECT_EQ(re.value().variants[0].fields.range.text(), "( u8 )");
  // Parts that are absent are represented by empty ranges. `B` has neither fields nor a
  // discriminant, and the enum has no generic parameters, so callers can ask `empty()` without a
  // separate flag.
  EXPECT_TRUE(re.value().variants[1].fields.range.empty());
  EXPECT_TRUE(re.value().variants[1].discriminant.empty());
  EXPECT_TRUE(re.value().generics.params_range.empty());
}

// Covers the three shapes of attribute contents, which are a bare path, a delimited list and `name
// = value`. The doc comment before the struct is counted too, since it reaches the parser as a
// `doc` attribute in name-value form.
TEST(ParseDeriveInput, AttributeForms) {
  Lexed lx(
      "#[a(x, y)] #[b[z]] #[c{w}] #[d = \"v\" + 1] #[::e::f] #[g] #[unsafe(h)] /// doc\nstruct S;");
  Result<DeriveInput> r = parse_derive_input(*lx.buf);
  ASSERT_TRUE(r.ok()) << r.error().text();
  const Vec<Attribute>& a = r.value().attrs;
  // Seven written attributes and the doc comment make eight. The check is fatal because the lines
  // below index up to `a[7]`.
  ASSERT_EQ(a.size(), 8u);

  EXPECT_EQ(a[0].meta, Attribute::Meta::List);
  EXPECT_TRUE(a[0].path_is("a"));
  EXPECT_EQ(a[0].list_delimiter, Delimiter::Parenthesis);
  // The stream covers what is inside the delimiters, so printing from `pos()` to `end_pos()`
  // yields `x , y` without the parentheses.
  ParseStream args = a[0].args(*lx.buf);
  EXPECT_EQ(to_text(lx.buf->stream(args.pos(), args.end_pos())), "x , y");
  EXPECT_EQ(lx.at(a[0].list_open_span), "1:4");
  EXPECT_EQ(lx.at(a[0].list_close_span), "1:9");
  // Works on a copy, so `args` keeps its position. The three steps pass `x`, the comma and `y`,
  // after which the span is that of the `)` in column 9, giving an error about a missing argument
  // a real place to point at.
  ParseStream args_end = args;
  args_end.bump_n(3);  // the end of the list is its closing delimiter
  EXPECT_EQ(lx.at(args_end.span()), "1:9");

  EXPECT_EQ(a[1].list_delimiter, Delimiter::Bracket);
  EXPECT_EQ(a[2].list_delimiter, Delimiter::Brace);
  EXPECT_EQ(a[3].meta, Attribute::Meta::NameValue);
  // The value is kept as a whole expression, not just a literal: the range goes on past the string
  // through `+ 1`.
  EXPECT_EQ(a[3].value.text(), "\"v\" + 1");
  EXPECT_EQ(lx.at(a[3].eq_span), "1:32");
  EXPECT_EQ(a[4].meta, Attribute::Meta::Path);
  EXPECT_TRUE(a[4].path.leading_colon);
  EXPECT_EQ(a[4].path.range.text(), ":: e :: f");
  // `path_is` has to match the path as a whole. `::e::f` ends in `f` but has a leading `::` and
  // another segment, so it must not be taken for the plain attribute `f`.
  EXPECT_FALSE(a[4].path_is("f"));
  EXPECT_TRUE(a[5].path_is("g"));
  // The attribute is left as a list whose path is the keyword `unsafe`. It is not unwrapped to the
  // `h` within, so a lookup by name sees `unsafe`.
  EXPECT_EQ(a[6].path.segments[0].ident.text, "unsafe");
  EXPECT_TRUE(a[7].path_is("doc"));
  EXPECT_EQ(a[7].meta, Attribute::Meta::NameValue);
  EXPECT_FALSE(a[0].inner);
}

// Hand-made buffers for what the lexer cannot write: invisible groups, as
// a macro's `$ty`, `$vis` and `$meta` arrive.
TEST(ParseDeriveInput, InvisibleGroups) {
  // One source map serves all the pieces lexed below, since the lambda captures it by reference.
  SourceMap map;
  auto piece = [&](std::string_view src) {
    LexResult r = lex(src, map);
    // A non-fatal check, because GoogleTest's fatal ones return without a value and cannot be used
    // in a function that returns something.
    EXPECT_TRUE(r.ok());
    return r.buffer->stream(0, r.buffer->end());
  };
  auto invisible = [](TokenStream ts) { return group(Delimiter::None, ts, Span::call_site()); };
  // #[<error("x")>] <pub> struct S { <> a: <Vec<u8>>, <pub(crate)> b: u8 }
  TokenStream item;
  // The `#` is added by itself because the bracket group that has to follow it is built by hand:
  // its contents are an invisible group, which source text cannot express.
  TokenStream hash = piece("#");
  item.push_back(hash[0]);
  extend(item, group(Delimiter::Bracket, invisible(piece("error(\"x\")")), Span::call_site()));
  extend(item, invisible(piece("pub")));
  extend(item, piece("struct S"));
  TokenStream body;
  // An invisible group with nothing in it, as when a `$vis` fragment matched no visibility. The
  // parser has to step over it and still read `a` as the field's name.
  extend(body, invisible({}));
  extend(body, piece("a:"));
  extend(body, invisible(piece("Vec<u8>")));
  extend(body, piece(","));
  extend(body, invisible(piece("pub(crate)")));
  extend(body, piece("b: u8"));
  extend(item, group(Delimiter::Brace, body, Span::call_site()));

  Box<Buffer> buf = Buffer::from_stream(item);
  Result<DeriveInput> r = parse_derive_input(*buf);
  ASSERT_TRUE(r.ok()) << r.error().text();
  const DeriveInput& d = r.value();
  ASSERT_EQ(d.attrs.size(), 1u);
  EXPECT_TRUE(d.attrs[0].path_is("error"));
  EXPECT_EQ(d.attrs[0].meta, Attribute::Meta::List);
  // The visibility prints as plain `pub` although it arrived inside an invisible group. The same
  // goes for `pub(crate)` on the second field.
  EXPECT_EQ(d.vis.text(), "pub");
  ASSERT_EQ(d.fields.fields.size(), 2u);
  const Type& a = d.fields.fields[0].ty;
  // A type fragment, in contrast, is not dissolved: it becomes a `Group` node with the real type
  // in `elem`. Code that wants to recognise `Vec` has to look through that layer first.
  EXPECT_EQ(a.kind, Type::Kind::Group);
  ASSERT_TRUE(a.elem);
  EXPECT_EQ(a.elem->kind, Type::Kind::Path);
  EXPECT_EQ(a.elem->path.segments[0].ident.text, "Vec");
  EXPECT_EQ(d.fields.fields[1].vis.text(), "pub ( crate )");
}

// Every place that takes a type, path, bound, lifetime, generic argument or
// expression takes a macro fragment holding one (`⟦ ... ⟧`, see
// parsed_item.h), and the item prints back as written.
TEST(ParseDeriveInput, MacroFragmentsWhereverTheirSyntaxGoes) {
  const char* items[] = {
      "struct S<T: ⟦ std::fmt::Display ⟧>(T);",
      "struct S<T: ?⟦ Sized ⟧ + ⟦ 'static ⟧>(T);",
      "struct S<T>(T) where T: ⟦ Clone ⟧ + ⟦ ⟦ 'static ⟧ ⟧, ⟦ 'a ⟧: 'b;",
      "struct S<T>(T) where for<⟦ 'a ⟧> T: Fn(&⟦ 'a ⟧ u8);",
      "struct S<⟦ 'a ⟧: ⟦ 'b ⟧, 'b>(&⟦ 'a ⟧ str);",
      "struct S<const N: usize = ⟦ 3 ⟧>;",
      "struct S { b: B<⟦ Vec<u8> ⟧, ⟦ 1 ⟧, ⟦ -1 ⟧, ⟦ N + 1 ⟧, ⟦ 'a ⟧> }",
      "struct S { f: <T as ⟦ Trait ⟧>::Out, g: dyn Tr + ⟦ 'a ⟧ }",
      "struct S(pub(in ⟦ crate::m ⟧) u8, extern ⟦ \"C\" ⟧ fn());",
  };
  for (const char* src : items) {
    // `p.failure` is printed along with the source, since one helper covers both the building of
    // the marked input and the parse.
    testing::ParsedItem p(src);
    ASSERT_TRUE(p.ok()) << src << ": " << p.failure;
    std::string plain = src;  // without the marks and the blank inside each
    // The opening mark is removed with the blank after it and the closing mark with the blank
    // before it. The search restarts after each removal, so nested marks disappear as well: `⟦ ⟦
    // 'static ⟧ ⟧` first becomes `'static ⟧ ⟧` and then `'static`.
    for (const std::string& mark :
         {std::string(testing::kInvisibleOpen) + " ", " " + std::string(testing::kInvisibleClose)})
      for (std::size_t at; (at = plain.find(mark)) != std::string::npos;)
        plain.erase(at, mark.size());
    // Compared without blanks: a mark leaves a punctuation joint or alone.
    auto unspaced = [](std::string t) { return std::erase(t, ' '), t; };
    // The expected text comes from lexing the source with its marks taken out, so equality shows
    // that the fragments neither lost nor gained tokens. `unspaced` takes its argument by value,
    // erases the blanks in that copy and returns it through the comma operator.
    EXPECT_EQ(unspaced(p.item->range.text()), unspaced(Lexed(plain).text())) << src;
  }
}

// Looks at the nodes rather than the printed text: a fragment must be classified by what it holds,
// just as if the contents had been written in place.
TEST(ParseDeriveInput, MacroFragmentsReadAsWhatTheyHold) {
  testing::ParsedItem p(
      "struct S<⟦ 'a ⟧, T: ⟦ Tr ⟧> { r: &⟦ 'a ⟧ T, "
      "b: B<⟦ 1 ⟧, ⟦ N + 1 ⟧, ⟦ ⟦ 'a ⟧ ⟧, ⟦ T ⟧> }");
  ASSERT_TRUE(p.ok()) << p.failure;
  const Generics& g = p.item->generics;
  // Guards the two index accesses that follow.
  ASSERT_EQ(g.params.size(), 2u);
  EXPECT_EQ(g.params[0].kind, GenericParam::Kind::Lifetime);
  EXPECT_EQ(g.params[0].ident.text, "a");
  EXPECT_EQ(g.params[1].decl.text(), "T : Tr");
  const Type& r = p.item->fields.fields[0].ty;
  ASSERT_EQ(r.kind, Type::Kind::Reference);
  // The lifetime fragment after `&` has to end up in the reference's own `lifetime`, not as part
  // of the type referred to.
  ASSERT_TRUE(r.lifetime);
  EXPECT_EQ(r.lifetime->ident.text, "a");
  const Vec<GenericArgument>& args = p.item->fields.fields[1].ty.path.segments[0].arguments.args;
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(args[0].kind, GenericArgument::Kind::Const);
  EXPECT_EQ(args[1].kind, GenericArgument::Kind::Const);  // an expression, not a type
  // This argument was wrapped twice, so more than one layer has to be looked through before the
  // kind is decided.
  EXPECT_EQ(args[2].kind, GenericArgument::Kind::Lifetime);
  ASSERT_EQ(args[3].kind, GenericArgument::Kind::Type);
  // The argument is classified as a type, yet the node keeps the `Group` layer around `T`.
  EXPECT_EQ(args[3].type->kind, Type::Kind::Group);
}

// Checks the wording and the place of each refusal. A parse that runs out inside a group is
// reported at the group's closing delimiter, so `struct S { a: «}` marks the brace. One that runs
// out of input has no token left to point at and falls back to the call site, which is why sources
// such as `struct S` carry no mark.
TEST(ParseDeriveInput, RejectsWithLocatedErrors) {
  struct Case {
    const char* source;  // « marks the reported token; none: the call site
    std::string message;
  } cases[] = {
      {"«fn f() {}", kExpectedItem},
      {"", at_end(kExpectedItem)},
      {"struct", at_end(kExpectedIdentifier)},
      {"struct «Self;", keyword_not_identifier("Self")},
      {"struct S", at_end(kExpectedItemBody)},
      {"struct S «= 1;", kExpectedItemBody},
      {"struct S<T> where T: Clone", at_end(kExpectedBraceOrSemicolon)},
      {"struct S(u8)", expected_punct(';')},
      {"struct S(u8) «{}", expected_punct(';')},
      {"struct S {} «x", kUnexpectedToken},
      {"struct S; «;", kUnexpectedToken},
      {"enum E «;", expected_punct('{')},
      {"union U «;", expected_punct('{')},
      {"struct S { a «u8 }", expected_punct(':')},
      {"struct S { a: u8 «b: u8 }", expected_punct(',')},
      {"struct S { «type: u8 }", keyword_not_identifier("type")},
      // Keywords of later editions are names in a 2015-edition crate; the
      // compiler has already refused them anywhere else.
      {"struct S { async: u8, await: u8, dyn: u8, try: u8 } «x", kUnexpectedToken},
      {"struct S { «0: u8 }", kExpectedIdentifier},
      {"struct S { a: «}", at_end(kExpectedType)},
      {"struct S { a: Vec<u8 «}", kExpectedCommaOrGreater},
      {"struct S { a: Vec<u8 «u16> }", kExpectedCommaOrGreater},
      {"struct S { a: &dyn A «+ B }", expected_punct(',')},
      {"struct S { a: dyn «}", at_end(kExpectedTraitBound)},
      {"struct S { a: *«u8 }", kExpectedMutOrConst},
      {"struct S { a: [u8; «] }", at_end(kExpectedExpression)},
      {"struct S { a: [u8 «u16] }", kExpectedSemicolonOrBracket},
      {"struct S { a: (u8 «u16) }", expected_punct(',')},
      {"struct S { a: <T as X> «}", kExpectedPathSep},
      {"struct S { a: <T «X>::Y }", expected_punct('>')},
      {"struct S { a: «'a }", kExpectedType},
      {"struct S { a: «\"x\" }", kExpectedType},
      {"struct S { a: unsafe «u8 }", kExpectedFn},
      {"struct S { a: fn(u8 «u8) }", expected_punct(',')},
      {"struct S { a: fn(..., «u8) }", kUnexpectedToken},
      {"struct S<T «U>;", kExpectedCommaOrGreater},
      {"struct S<«1>;", kExpectedGenericParam},
      {"struct S<const N «u8>;", expected_punct(':')},
      {"struct S<const N: u8 = «+>;", kExpectedConstArgument},
      {"struct S<«type>;", keyword_not_identifier("type")},
      {"struct S<T> where T «Clone {}", expected_punct(':')},
      {"struct S<T> where 'a«;", expected_punct(':')},
      {"struct S<T> where T: for<«T> Fn() {}", kExpectedLifetime},
      {"enum E { A = «}", at_end(kExpectedExpression)},
      {"enum E { A «B }", expected_punct(',')},
      {"enum E { «match }", keyword_not_identifier("match")},
      {"#[a «b] struct S;", kUnexpectedToken},
      {"#[«= x] struct S;", kExpectedIdentifier},
      {"#[a = «] struct S;", at_end(kExpectedExpression)},
      {"#[a::«] struct S;", at_end(kExpectedIdentifier)},
      {"#[a(x) «(y)] struct S;", kUnexpectedToken},
      {"pub(in «) struct S;", at_end(kExpectedIdentifier)},
      {"pub(in a «b) struct S;", kUnexpectedToken},
  };
  for (const Case& c : cases) {
    Marked m(c.source);
    SCOPED_TRACE(m.source);
    // One `«` marks both ends of the report; none, the call site.
    const std::string where = m.start.empty() ? "call-site" : m.start;
    Lexed lx(m.source);
    Result<DeriveInput> r = parse_derive_input(*lx.buf);
    ASSERT_FALSE(r.ok());
    // The parser is expected to give up at the first error, so there is exactly one message. The
    // check is fatal because the element is indexed just below.
    ASSERT_EQ(r.error().messages.size(), 1u);
    EXPECT_EQ(r.error().text(), c.message);
    EXPECT_EQ(lx.at(r.error().messages[0].start), where);
    EXPECT_EQ(lx.at(r.error().messages[0].end), where);
  }
}

// ---------------------------------------------------------------------------
// Types.

std::string describe(const Type& t);

// Renders the arguments of one path segment, with a prefix for the kind the parser chose: `L`
// lifetime, `T` type, `C` const, `AT` and `AC` for associated types and consts, `B` for a
// constraint. Types are described recursively and the other kinds print their tokens. `Cow<'a,
// str>` thus becomes `Cow<L 'a, T str>`.
std::string describe_args(const PathArguments& a) {
  // No arguments gives nothing, whereas an empty list falls through to the end and gives `<>`.
  // This keeps `Option` and `Option<>` apart.
  if (a.kind == PathArguments::Kind::None) return "";
  // The range already contains the source's parentheses and the return type, so they appear inside
  // the pair added here: `Fn(A, B) -> C` prints as `Fn(( A , B ) -> C)`.
  if (a.kind == PathArguments::Kind::Parenthesized) return "(" + a.range.text() + ")";
  std::string out;
  for (const GenericArgument& g : a.args) {
    out += out.empty() ? "" : ", ";
    switch (g.kind) {
      case GenericArgument::Kind::Lifetime: out += "L " + g.range.text(); break;
      // A bare name such as the `N` in `A<3, N>` arrives here as a type. Syntax alone cannot tell
      // a const parameter from a type, so code using the tree has to allow for both.
      case GenericArgument::Kind::Type: out += "T " + describe(*g.type); break;
      case GenericArgument::Kind::Const: out += "C " + g.range.text(); break;
      // Just the type on the right is shown. `Iterator<Item = Vec<u8>>` prints `AT Vec<T u8>`,
      // without the name `Item`.
      case GenericArgument::Kind::AssocType: out += "AT " + describe(*g.type); break;
      case GenericArgument::Kind::AssocConst: out += "AC " + g.range.text(); break;
      case GenericArgument::Kind::Constraint: out += "B " + g.range.text(); break;
    }
  }
  return "<" + out + ">";
}

// A compact picture of what the derive inspects in a type.
std::string describe(const Type& t) {
  switch (t.kind) {
    case Type::Kind::Path: {
      std::string out;
      // `position` counts the leading path segments that belong to the trait. In `<T as
      // a::Trait<U>>::X<V>` these are `a` and `Trait`, so it is 2 and the path goes on with `X`.
      // In `<T>::X` there is no trait, so it is 0 and ` as` is left out.
      if (t.qself) {
        out += "qself(" + describe(*t.qself->ty) + (t.qself->has_as ? " as" : "") + " @" +
               std::to_string(t.qself->position) + ")";
      }
      // Comes after the qualified part because a leading `::` belongs to the trait path: `<Vec<T>
      // as ::m::Tr>::A::B` gives `qself(Vec<T T> as @2)::m::Tr::A::B`.
      if (t.path.leading_colon) out += "::";
      for (std::size_t i = 0; i < t.path.segments.size(); ++i) {
        const PathSegment& s = t.path.segments[i];
        out += (i ? "::" : "") + s.ident.written() + describe_args(s.arguments);
      }
      return out;
    }
    case Type::Kind::Reference:
      // Both arms of the conditional must have one type, hence `String()` rather than a literal.
      // The identifier has no apostrophe, so `&'a mut T` prints as `&a mut T`.
      return "&" + (t.lifetime ? t.lifetime->ident.text + " " : String()) +
             (t.mutability ? "mut " : "") + describe(*t.elem);
    case Type::Kind::Ptr:
      return std::string(t.mutability ? "*mut " : "*const ") + describe(*t.elem);
    case Type::Kind::Slice: return "[" + describe(*t.elem) + "]";
    // The length is shown as `_` whatever it is, because the picture covers the element type
    // alone. The length's tokens are checked through the type's range instead.
    case Type::Kind::Array: return "[" + describe(*t.elem) + "; _]";
    case Type::Kind::Tuple: {
      std::string out;
      // Parentheses make a tuple when they are empty or contain a comma. `(T,)` gives `tuple(T)`,
      // while `(T)` is the `Paren` case and gives `paren(T)`.
      for (const TypePtr& e : t.elems) out += (out.empty() ? "" : ", ") + describe(*e);
      return "tuple(" + out + ")";
    }
    case Type::Kind::Paren: return "paren(" + describe(*t.elem) + ")";
    case Type::Kind::Group: return "group(" + describe(*t.elem) + ")";
    // For function pointers and the two bound lists below, the picture stops at the kind. Their
    // parameters, bounds and return types are covered just by comparing ranges.
    case Type::Kind::BareFn: return "fn";
    case Type::Kind::ImplTrait: return "impl";
    // A bound list without the keyword lands here too: both `Trait + Send` and `for<'a> Fn(&'a
    // u8)` are described as `dyn`.
    case Type::Kind::TraitObject: return "dyn";
    case Type::Kind::Never: return "never";
    case Type::Kind::Infer: return "infer";
    // A type macro is identified by its path. The tokens passed to it and the delimiter are left
    // out, so `m!(x y)` prints as `macro m`.
    case Type::Kind::Macro: return "macro " + t.path.range.text();
  }
  return "?";
}

// Closing angle brackets are where this grammar is easy to break. In `A<B<Item<C<D>>= E>>` two
// lists end immediately before an `=`, so each `>` must be taken singly and the `=` left to
// introduce the associated type.
TEST(ParseType, AcceptsTheFullGrammar) {
  struct Case {
    const char* source;
    const char* structure;
  } cases[] = {
      {"u8", "u8"},
      {"::std::io::Error", "::std::io::Error"},
      {"crate::a::B", "crate::a::B"},
      {"Self", "Self"},
      {"r#Type", "r#Type"},
      {"Vec<Vec<T>>", "Vec<T Vec<T T>>"},
      {"A<B<C<D>>>", "A<T B<T C<T D>>>"},
      {"Vec::<T>", "Vec<T T>"},
      {"Option<>", "Option<>"},
      {"Option<T,>", "Option<T T>"},
      {"Cow<'a, str>", "Cow<L 'a, T str>"},
      {"A<3, -1, {N + 1}, N, true, 'c'>", "A<C 3, C - 1, C { N + 1 }, T N, C true, C 'c'>"},
      {"Iterator<Item = Vec<u8>>", "Iterator<AT Vec<T u8>>"},
      {"X<Item<'a>= T>", "X<AT T>"},
      {"A<B<Item<C<D>>= E>>", "A<T B<AT E>>"},
      {"X<N = 3, M = {1}>", "X<AC N = 3, AC M = { 1 }>"},
      {"X<Item: Clone + 'a, G<T>: Copy>", "X<B Item : Clone + 'a, B G < T >: Copy>"},
      {"<T as Trait>::Output", "qself(T as @1)Trait::Output"},
      {"<T as a::Trait<U>>::X<V>", "qself(T as @2)a::Trait<T U>::X<T V>"},
      {"<T>::X", "qself(T @0)X"},
      {"<Vec<T> as ::m::Tr>::A::B", "qself(Vec<T T> as @2)::m::Tr::A::B"},
      {"<<A as B>::C as D>::E", "qself(qself(A as @1)B::C as @1)D::E"},
      {"Fn(A, B) -> C", "Fn(( A , B ) -> C)"},
      {"FnMut()", "FnMut(( ))"},
      {"Box<dyn Fn(u8) -> u8 + Send + 'static>", "Box<T dyn>"},
      {"&'a mut T", "&a mut T"},
      {"&'static str", "&static str"},
      {"&'_ T", "&_ T"},
      {"&&T", "&&T"},
      {"&T", "&T"},
      {"*const T", "*const T"},
      {"*mut [u8]", "*mut [u8]"},
      {"[T]", "[T]"},
      {"[T; N * 2]", "[T; _]"},
      {"[[u8; 4]; 2]", "[[u8; _]; _]"},
      {"()", "tuple()"},
      {"(T,)", "tuple(T)"},
      {"(A, B)", "tuple(A, B)"},
      {"(A, B,)", "tuple(A, B)"},
      {"(T)", "paren(T)"},
      {"(dyn A + B)", "paren(dyn)"},
      {"fn()", "fn"},
      {"unsafe extern \"C\" fn(a: u8, _: u16, ...) -> T", "fn"},
      {"extern fn(x: i32, args: ...)", "fn"},
      {"for<'a> fn(&'a u8) -> &'a u8", "fn"},
      {"fn(#[attr] u8) -> !", "fn"},
      {"impl Trait + 'a", "impl"},
      {"impl Iterator<Item = u8> + use<'a, T>", "impl"},
      {"dyn A + B + 'static", "dyn"},
      {"dyn for<'a> Fn(&'a u8) + ?Sized", "dyn"},
      {"dyn (A) + ~const B + const C + async Fn()", "dyn"},
      {"Trait + Send", "dyn"},
      {"for<'a> Fn(&'a u8)", "dyn"},
      {"!", "never"},
      {"_", "infer"},
      {"m!(x y)", "macro m"},
      {"a::m![]", "macro a :: m"},
      {"Vec<_>", "Vec<T infer>"},
      {"Option<Backtrace>", "Option<T Backtrace>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    Lexed lx(c.source);
    ParseStream ps = lx.stream();
    Result<Type> r = parse_type(ps);
    ASSERT_TRUE(r.ok()) << r.error().text();
    // Checked before the structure, and the unread tokens are printed, because stopping early
    // would otherwise show up merely as a puzzling difference in the lines below.
    EXPECT_TRUE(ps.eof()) << "left: " << to_text(lx.buf->stream(ps.pos(), lx.buf->end()));
    EXPECT_EQ(describe(r.value()), c.structure);
    EXPECT_EQ(r.value().range.text(), lx.text());
  }
}

// Covers details that the compact picture hides: the spans and ranges of a lifetime, and how a
// qualified path accounts for its `<T as Tr>` prefix.
TEST(ParseType, ReferenceLifetimeAndQSelfDetails) {
  Lexed lx("&'a mut <T as Tr>::X");
  ParseStream ps = lx.stream();
  Result<Type> r = parse_type(ps);
  ASSERT_TRUE(r.ok()) << r.error().text();
  const Type& t = r.value();
  ASSERT_TRUE(t.lifetime);
  EXPECT_EQ(t.lifetime->range.text(), "'a");
  // The host gives the apostrophe and the name the same span.
  EXPECT_EQ(lx.at(t.lifetime->ident.span), "1:2");
  const Type& p = *t.elem;
  EXPECT_EQ(p.range.text(), "< T as Tr >:: X");
  // The path's own range begins at the `<`, so printing the path of a qualified type also prints
  // the self type. The self type is available separately through `qself->ty`.
  EXPECT_EQ(p.path.range.text(), "< T as Tr >:: X");
  EXPECT_EQ(p.qself->ty->range.text(), "T");
  // The trait and the associated item share one segment list: `Tr` comes first and `X` second.
  ASSERT_EQ(p.path.segments.size(), 2u);
  EXPECT_EQ(p.path.segments[1].ident.text, "X");

  // The turbofish form keeps its `::` in the arguments' range.
  Lexed v("Vec::<u8>");
  ParseStream vs = v.stream();
  Result<Type> rv = parse_type(vs);
  ASSERT_TRUE(rv.ok());
  EXPECT_EQ(rv.value().path.segments[0].arguments.range.text(), "::< u8 >");
}

// In contexts like an expression or a cast, a `+` after a type belongs to whatever follows. This
// variant must therefore stop in front of it, even where the ordinary entry point would read on:
// `Trait + Send` is the path `Trait` here and a trait object there.
TEST(ParseType, NoPlusLeavesTheBoundList) {
  struct Case {
    const char* source;
    const char* consumed;
  } cases[] = {
      {"dyn A + B", "dyn A"},
      {"impl A + B", "impl A"},
      {"Trait + Send", "Trait"},
      {"u32 + 1", "u32"},
      {"&dyn A + B", "& dyn A"},
      {"(dyn A + B) + C", "( dyn A + B )"},
      {"fn() -> u8 + Send", "fn ( ) -> u8"},
      {"Vec<dyn A + B> + C", "Vec < dyn A + B >"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    Lexed lx(c.source);
    ParseStream ps = lx.stream();
    Result<Type> r = parse_type_no_plus(ps);
    ASSERT_TRUE(r.ok()) << r.error().text();
    // The restriction applies at the outer level alone. Inside parentheses or angle brackets the
    // list is read whole, so `(dyn A + B) + C` consumes `( dyn A + B )`.
    EXPECT_EQ(r.value().range.text(), c.consumed);
    // The `+` must still be the next token, untouched, for the caller to deal with.
    EXPECT_TRUE(ps.peek_punct('+'));
  }
  // Where a `+` list is allowed, the same inputs are read whole.
  Lexed lx("&(dyn A + B)");
  ParseStream ps = lx.stream();
  ASSERT_TRUE(parse_type_no_plus(ps).ok());
  EXPECT_TRUE(ps.eof());
}

// In type position `B<T>` needs no `::` before its `<`, and a segment may take `(u8) -> D` as its
// arguments. The identifier `rest` cannot continue a type, so the parser leaves it in the stream.
TEST(ParseType, PathsTakeTypeStyleArguments) {
  Lexed lx("a::B<T>::C(u8) -> D rest");
  ParseStream ps = lx.stream();
  Result<Type> r = parse_type(ps);
  ASSERT_TRUE(r.ok()) << r.error().text();
  const Path& path = r.value().path;
  EXPECT_EQ(path.range.text(), "a :: B < T >:: C ( u8 ) -> D");
  ASSERT_EQ(path.segments.size(), 3u);
  EXPECT_EQ(path.segments[1].arguments.kind, PathArguments::Kind::AngleBracketed);
  EXPECT_EQ(path.segments[2].arguments.kind, PathArguments::Kind::Parenthesized);
  EXPECT_EQ(path.segments[2].arguments.range.text(), "( u8 ) -> D");
  EXPECT_TRUE(ps.peek_ident("rest"));
}

// ---------------------------------------------------------------------------
// Absurd nesting fails cleanly; skipped token trees may nest freely.

TEST(ParseDeriveInput, RefusesNestingBeyondItsStackBudget) {
  // So many levels would overflow the stack if the parser simply recursed. The cases send that
  // depth through the different routes by which types contain types: groups, generic lists,
  // references, qualified paths, function signatures, associated items, bounds and where clauses.
  constexpr int kHuge = 100000;
  const std::string cases[] = {
      "struct S { a: " + repeat("(", kHuge) + "u8" + repeat(")", kHuge) + " }",
      "struct S { a: " + repeat("Vec<", kHuge) + "u8" + repeat(">", kHuge) + " }",
      "struct S { a: " + repeat("&", kHuge) + "u8 }",
      "struct S { a: " + repeat("[", kHuge) + "u8" + repeat("]", kHuge) + " }",
      "struct S { a: " + repeat("<", kHuge) + "T" + repeat(">::X", kHuge) + " }",
      "struct S { a: " + repeat("fn(", kHuge) + repeat(")", kHuge) + " }",
      "struct S { a: " + repeat("Fn(", kHuge) + repeat(")", kHuge) + " }",
      "struct S { a: " + repeat("X<Item = ", kHuge) + "u8" + repeat(">", kHuge) + " }",
      "struct S { a: dyn " + repeat("(", kHuge) + "A" + repeat(")", kHuge) + " }",
      "struct S { a: X<" + repeat("A: B<", kHuge) + repeat(">", kHuge) + "> }",
      "struct S<T: " + repeat("Tr<", kHuge) + "u8" + repeat(">", kHuge) + ">;",
      "struct S<T> where " + repeat("Vec<", kHuge) + "T" + repeat(">", kHuge) + ": Clone;",
  };
  for (const std::string& src : cases) {
    // The sources run to hundreds of thousands of characters, so a short prefix stands for the
    // case in the failure output.
    SCOPED_TRACE(src.substr(0, 40));
    Lexed lx(src);
    // Stays in place if the callback never runs, so a failure to start it cannot be mistaken for a
    // parser result.
    std::string message = "(not run)";
    // The source is lexed before this point, so just the parse gets the limited stack. The result
    // is turned into a string and destroyed inside the callback, which puts the teardown of any
    // partly built tree under the same limit.
    run_with_stack(kBudgetStack, [&] {
      Result<DeriveInput> r = parse_derive_input(*lx.buf);
      message = r.ok() ? "(accepted)" : r.error().text();
    });
    // An exact match, so an ordinary syntax error does not count: the refusal has to come from the
    // depth limit.
    EXPECT_EQ(message, kNestingTooDeep);
  }
}

TEST(ParseDeriveInput, SkipsDeeplyNestedTokenTreesItDoesNotRead) {
  // The counterpart of the nesting refusal. Attribute contents, array lengths and discriminants
  // are kept as ranges of tokens, and a group can be passed over as one token tree. Its depth must
  // not count against the limit, or valid input the derive never looks into would be refused.
  constexpr int kDeep = 100000;
  const std::string nest = repeat("(", kDeep) + "1" + repeat(")", kDeep);
  const std::string cases[] = {
      "#[a" + nest + "] struct S;",
      "#[a = " + nest + "] struct S;",
      "enum E { A = " + nest + " }",
      "struct S { a: [u8; " + nest + "] }",
  };
  for (const std::string& src : cases) {
    SCOPED_TRACE(src.substr(0, 40));
    Lexed lx(src);
    Result<DeriveInput> r = parse_derive_input(*lx.buf);
    EXPECT_TRUE(r.ok()) << r.error().text();
  }
}

// Keeps the depth limit from being lowered too far: 100 nested lists or parentheses and 200
// references must still parse to the end.
TEST(ParseType, ModerateNestingIsAccepted) {
  // Deep enough for any real program, within the guard.
  for (const std::string& src :
       {repeat("Vec<", 100) + "u8" + repeat(">", 100), repeat("(", 100) + "u8" + repeat(")", 100),
        repeat("&", 200) + "u8"}) {
    Lexed lx(src);
    ParseStream ps = lx.stream();
    Result<Type> r = parse_type(ps);
    EXPECT_TRUE(r.ok()) << r.error().text();
    EXPECT_TRUE(ps.eof());
  }
}

// ---------------------------------------------------------------------------
// Paths in expression form, turbofish, predicates, identifiers.

TEST(ParseExprPath, ReadsExpressionStylePaths) {
  // In an expression a plain `<` is a comparison, so arguments need the `::<` form and `a < b`
  // stops after `a`. Several sources have a tail that is not part of the path, which is why the
  // consumed text is compared instead of requiring the end of the stream. Leading attributes count
  // in the range but not among the segments.
  struct Case {
    const char* source;
    const char* consumed;
    std::size_t segments;
    std::size_t qself_position;  // SIZE_MAX: none
  } cases[] = {
      {"a", "a", 1, SIZE_MAX},
      {"a::b::c", "a :: b :: c", 3, SIZE_MAX},
      {"::std::fmt::Display::fmt", ":: std :: fmt :: Display :: fmt", 4, SIZE_MAX},
      {"Vec::<u8>::new", "Vec ::< u8 >:: new", 2, SIZE_MAX},
      {"f::<Vec<Vec<T>>>(x)", "f ::< Vec < Vec < T >>>", 1, SIZE_MAX},
      {"a < b", "a", 1, SIZE_MAX},
      {"self.x", "self", 1, SIZE_MAX},
      {"Self::new", "Self :: new", 2, SIZE_MAX},
      {"r#type::x", "r#type :: x", 2, SIZE_MAX},
      {"<T as Trait>::f::<u8> + 1", "< T as Trait >:: f ::< u8 >", 2, 1},
      {"<Vec<u8> as a::Into<String>>::into", "< Vec < u8 > as a :: Into < String >>:: into", 3, 2},
      {"<T>::g", "< T >:: g", 1, 0},
      {"#[cfg(x)] a::b", "# [ cfg ( x ) ] a :: b", 2, SIZE_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    Lexed lx(c.source);
    ParseStream ps = lx.stream();
    Result<ExprPath> r = parse_expr_path(ps);
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r.value().range.text(), c.consumed);
    EXPECT_EQ(r.value().path.segments.size(), c.segments);
    // Position 0 is a real answer, as `<T>::g` shows, so a missing self type needs a value that no
    // position can have.
    EXPECT_EQ(r.value().qself ? r.value().qself->position : SIZE_MAX, c.qself_position);
  }
}

// `a::` ends the input after a separator that demands another segment, so it reports at the call
// site. `<T as X>.y` fails because a qualified self type must be followed by `::`.
TEST(ParseExprPath, Errors) {
  struct Case {
    const char* source;
    std::string message;
  } cases[] = {
      {"«>", kExpectedIdentifier},
      {"«if x", kExpectedIdentifier},
      {"a::", at_end(kExpectedIdentifier)},
      {"<T as X>«.y", kExpectedPathSep},
      {"f::<u8 «x>", kExpectedCommaOrGreater},
  };
  for (const Case& c : cases) {
    Marked m(c.source);
    SCOPED_TRACE(m.source);
    // One `«` marks both ends of the report; none, the call site.
    const std::string where = m.start.empty() ? "call-site" : m.start;
    Lexed lx(m.source);
    ParseStream ps = lx.stream();
    Result<ExprPath> r = parse_expr_path(ps);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), c.message);
    EXPECT_EQ(lx.at(r.error().messages[0].start), where);
  }
}

// Three outcomes are told apart: arguments are read, there are none and nothing is consumed, or
// the `::` is there but no `<` follows.
TEST(ParseOptTurbofish, ReadsOnlyAfterColons) {
  Lexed lx("::<T, 'a>(x)");
  ParseStream ps = lx.stream();
  Result<PathArguments> r = parse_opt_turbofish(ps);
  ASSERT_TRUE(r.ok()) << r.error().text();
  EXPECT_EQ(r.value().kind, PathArguments::Kind::AngleBracketed);
  EXPECT_EQ(r.value().args.size(), 2u);
  EXPECT_EQ(r.value().range.text(), "::< T , 'a >");
  // The call's parentheses are left for the caller: the parser stops right after the `>`.
  EXPECT_TRUE(ps.peek_group(Delimiter::Parenthesis));

  Lexed none("(x)");
  ParseStream pn = none.stream();
  Result<PathArguments> rn = parse_opt_turbofish(pn);
  ASSERT_TRUE(rn.ok());
  EXPECT_EQ(rn.value().kind, PathArguments::Kind::None);
  // Absence is a success, not an error, and the cursor has not moved, so the caller can go on from
  // the same token.
  EXPECT_EQ(pn.pos(), 0u);

  Lexed bad("::x");
  ParseStream pb = bad.stream();
  Result<PathArguments> rb = parse_opt_turbofish(pb);
  ASSERT_FALSE(rb.ok());
  EXPECT_EQ(rb.error().text(), expected_punct('<'));
  // Once the `::` is seen the parser is committed, so the error points at the `x` in column 3
  // rather than at the colons.
  EXPECT_EQ(bad.at(rb.error().messages[0].start), "1:3");
}

TEST(ParseWherePredicate, ReadsOnePredicate) {
  // The list includes legal oddities: a colon with no bounds after it, and a trailing `+`. The
  // last source has blanks between its tokens, as printed token streams do, so the `::` that
  // follows the lone `:` must not be confused with it.
  for (const char* src : {"T: A + B", "for<'a> T: Fn(&'a u8)", "'a: 'b + 'c", "T::Item: Clone",
                          "<T as X>::Y: Z", "Vec<T>: Debug", "T:", "T: ?Sized + 'static +",
                          ":: core :: option :: Option < T > : :: core :: fmt :: Display + Tr"}) {
    SCOPED_TRACE(src);
    Lexed lx(src);
    ParseStream ps = lx.stream();
    Result<WherePredicate> r = parse_where_predicate(ps);
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_TRUE(ps.eof());
    EXPECT_EQ(r.value().range.text(), lx.text());
  }
  Lexed lx("T: A, U: B");
  ParseStream ps = lx.stream();
  Result<WherePredicate> r = parse_where_predicate(ps);
  ASSERT_TRUE(r.ok());
  // The separating comma is neither consumed nor part of the range, which leaves the handling of
  // the list to the caller.
  EXPECT_EQ(r.value().range.text(), "T : A");
  EXPECT_TRUE(ps.peek_punct(','));
}

// Keywords, raw identifiers and `_` are all accepted here, unlike the name of an item, where
// `struct Self;` is refused. `written()` must return the raw prefix as it was spelled.
TEST(ParseIdent, AnyAndLifetime) {
  for (const char* src : {"type", "r#type", "x", "self", "_"}) {
    Lexed lx(src);
    ParseStream ps = lx.stream();
    Result<Ident> r = parse_ident_any(ps);
    ASSERT_TRUE(r.ok()) << src;
    EXPECT_EQ(r.value().written(), src);
  }
  {
    Lexed lx("'a");
    ParseStream ps = lx.stream();
    Result<Ident> r = parse_ident_any(ps);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), kExpectedIdent);
    // Uses the same stream as the failed call above, so this succeeds just because that failure
    // consumed nothing.
    Result<Lifetime> lt = parse_lifetime(ps);
    ASSERT_TRUE(lt.ok());
    EXPECT_EQ(lt.value().ident.text, "a");
    EXPECT_EQ(lt.value().range.text(), "'a");
    EXPECT_TRUE(ps.eof());
    // The lifetime was the last token, so the same request now fails with the end-of-input prefix
    // in front of its message.
    EXPECT_EQ(parse_ident_any(ps).error().text(), at_end(kExpectedIdent));
  }
  Lexed lx("a");
  ParseStream ps = lx.stream();
  EXPECT_EQ(parse_lifetime(ps).error().text(), kExpectedLifetime);
}

// Membership is tested from both sides: the words that must be reserved, and near misses that must
// not be.
TEST(ReservedWords, ExactlyTheFiftyTwo) {
  const char* reserved[] = {"_",        "abstract", "as",     "async",    "await",   "become",
                            "box",      "break",    "const",  "continue", "crate",   "do",
                            "dyn",      "else",     "enum",   "extern",   "false",   "final",
                            "fn",       "for",      "if",     "impl",     "in",      "let",
                            "loop",     "macro",    "match",  "mod",      "move",    "mut",
                            "override", "priv",     "pub",    "ref",      "return",  "Self",
                            "self",     "static",   "struct", "super",    "trait",   "true",
                            "try",      "type",     "typeof", "unsafe",   "unsized", "use",
                            "virtual",  "where",    "while",  "yield"};
  // Guards the table itself, so that an entry dropped or added by accident is noticed.
  EXPECT_EQ(std::size(reserved), 52u);
  for (const char* w : reserved) EXPECT_TRUE(is_reserved_word(w)) << w;
  // Words with a meaning just in certain places, such as `union` and `auto`, stay usable as names.
  // The match respects case, so `SELF` and `Type` are free, and it takes the bare word: `r#type`
  // is not found although `type` is.
  for (const char* w : {"union", "raw", "gen", "macro_rules", "auto", "default", "self_", "SELF",
                        "Type", "r#type", ""})
    EXPECT_FALSE(is_reserved_word(w)) << w;
}

// ---------------------------------------------------------------------------
// Literals.

TEST(Literal, Classify) {
  // The difficulty is where the digits end and the suffix begins. In hexadecimal `f` is a digit,
  // so `0x1f32` is an integer with no suffix, while `0x1f32u8` has the suffix `u8` because `u` is
  // not a digit. In decimal, `1f32` is a float through its suffix alone. An underscore before a
  // suffix is dropped: `1_u8` gives `u8`.
  struct Case {
    const char* source;
    LiteralKind kind;
    const char* suffix;
  } cases[] = {
      {"\"x\"", LiteralKind::Str, ""},
      {"\"x\"sfx", LiteralKind::Str, "sfx"},
      // A suffix is an identifier: non-ASCII letters in, non-ASCII white space out.
      {"\"x\"s\xC3\xA9", LiteralKind::Str, "s\xC3\xA9"},
      {"\"x\"s\xE2\x80\xA8", LiteralKind::Invalid, ""},
      {"\"a\\\"b\"", LiteralKind::Str, ""},
      {"r\"x\"", LiteralKind::Str, ""},
      {"r##\"a\"#b\"##", LiteralKind::Str, ""},
      {"b\"x\"", LiteralKind::ByteStr, ""},
      {"br#\"x\"#", LiteralKind::ByteStr, ""},
      {"c\"x\"", LiteralKind::CStr, ""},
      {"cr\"x\"", LiteralKind::CStr, ""},
      {"'x'", LiteralKind::Char, ""},
      {"'\\''", LiteralKind::Char, ""},
      {"'\\u{1F600}'", LiteralKind::Char, ""},
      {"b'x'", LiteralKind::Byte, ""},
      {"1", LiteralKind::Int, ""},
      {"1_000u32", LiteralKind::Int, "u32"},
      {"1_u8", LiteralKind::Int, "u8"},
      {"0x1e3", LiteralKind::Int, ""},
      {"0x1f32", LiteralKind::Int, ""},
      {"0xFFi64", LiteralKind::Int, "i64"},
      {"0o17", LiteralKind::Int, ""},
      {"0b1010_1010", LiteralKind::Int, ""},
      {"1.0", LiteralKind::Float, ""},
      {"1.", LiteralKind::Float, ""},
      {"1e3", LiteralKind::Float, ""},
      {"1E-3_f64", LiteralKind::Float, "f64"},
      {"2.5e+10", LiteralKind::Float, ""},
      {"1f32", LiteralKind::Float, "f32"},
      {"1.0f64", LiteralKind::Float, "f64"},
      {"-1", LiteralKind::Int, ""},
      {"0b102", LiteralKind::Invalid, ""},
      {"0x", LiteralKind::Invalid, ""},
      {"0x1f32u8", LiteralKind::Int, "u8"},
      {"0b1f32", LiteralKind::Invalid, ""},
      {"\"open", LiteralKind::Invalid, ""},
      {"r#\"open\"", LiteralKind::Invalid, ""},
      {"c'x'", LiteralKind::Invalid, ""},
      {"x", LiteralKind::Invalid, ""},
      {"", LiteralKind::Invalid, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    LiteralInfo info = classify_literal(c.source);
    EXPECT_EQ(info.kind, c.kind);
    // An invalid literal has to report an empty suffix too, so nothing is left over from an
    // attempt that failed midway.
    EXPECT_EQ(info.suffix, c.suffix);
  }
}

TEST(Literal, StringValue) {
  struct Case {
    const char* source;
    std::optional<std::string> value;
  } cases[] = {
      {"\"plain\"", "plain"},
      {"\"\\n\\r\\t\\\\\\0\\'\\\"\"", std::string("\n\r\t\\\0'\"", 7)},
      {"\"\\x41\\x7F\"", "A\x7F"},
      {"\"\\x80\"", std::nullopt},
      {"\"\\x4\"", std::nullopt},
      {"\"\\u{48}\\u{e9}\\u{20AC}\\u{1F_600}\"", "H\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"\"\\u{D800}\"", std::nullopt},
      {"\"\\u{110000}\"", std::nullopt},
      {"\"\\u{1234567}\"", std::nullopt},
      {"\"\\u{_1}\"", std::nullopt},
      {"\"\\u{}\"", std::nullopt},
      {"\"\\u0041\"", std::nullopt},
      {"\"a\\\n   \t b\"", "ab"},
      {"\"a\\\n\n  b\"", "ab"},
      {"\"line\nbreak\"", "line\nbreak"},
      {"\"crlf\r\n\"", "crlf\n"},
      {"\"cr\rx\"", std::nullopt},
      {"\"\\q\"", std::nullopt},
      {"\"x\"suffix", "x"},
      {"r\"a\\nb\"", "a\\nb"},
      {"r#\"say \"hi\"\"#", "say \"hi\""},
      {"r###\"a\"##b\"###", "a\"##b"},
      {"b\"x\"", std::nullopt},
      {"br\"x\"", std::nullopt},
      {"c\"x\"", std::nullopt},
      {"'x'", std::nullopt},
      {"1", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    Maybe<String> got = string_literal_value(c.source);
    // Converted to the standard optional so that both sides have one type and can be compared
    // directly, including the case where neither holds a value.
    EXPECT_EQ(got ? std::optional<std::string>(*got) : std::nullopt, c.value);
  }
}

// Stricter than classification about the sign: `-1` classifies as an integer, but no value is
// returned for it here. Leading zeros do not mean octal, so `007` is 7, while `0o777` is 7*64 +
// 7*8 + 7 = 511.
TEST(Literal, IntValue) {
  struct Case {
    const char* source;
    bool is_int;
    std::uint64_t value;
    // Too large is not the same as not an integer. 18446744073709551615 is the largest value 64
    // bits can hold; one more still yields a result, with this flag set. The suffix is kept as
    // well, as in the `u128` case.
    bool overflow;
    const char* suffix;
  } cases[] = {
      {"0", true, 0, false, ""},
      {"42", true, 42, false, ""},
      {"1_000_000", true, 1000000, false, ""},
      {"007", true, 7, false, ""},
      {"7u8", true, 7, false, "u8"},
      {"7_usize", true, 7, false, "usize"},
      {"0x1e3", true, 0x1e3, false, ""},
      {"0xFF_u8", true, 255, false, "u8"},
      {"0o777", true, 511, false, ""},
      {"0b1010", true, 10, false, ""},
      {"4294967296", true, 4294967296ull, false, ""},
      {"18446744073709551615", true, UINT64_MAX, false, ""},
      {"18446744073709551616", true, 0, true, ""},
      {"0xFFFFFFFFFFFFFFFF", true, UINT64_MAX, false, ""},
      {"0x1_0000_0000_0000_0000", true, 0, true, ""},
      {"99999999999999999999999u128", true, 0, true, "u128"},
      {"1.0", false, 0, false, ""},
      {"1e3", false, 0, false, ""},
      {"1f32", false, 0, false, ""},
      {"0b2", false, 0, false, ""},
      {"-1", false, 0, false, ""},
      {"\"1\"", false, 0, false, ""},
      {"x", false, 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    Maybe<IntLiteral> r = int_literal_value(c.source);
    ASSERT_EQ(r.has_value(), c.is_int);
    // For a source that is not an integer, the absence just checked is the whole expectation, and
    // there is nothing to dereference.
    if (!r) continue;
    EXPECT_EQ(r->overflow, c.overflow);
    // After an overflow the number has no agreed meaning, so it is not compared, and callers must
    // look at the flag before using it.
    if (!c.overflow) {
      EXPECT_EQ(r->value, c.value);
    }
    EXPECT_EQ(r->suffix, c.suffix);
  }
}

}  // namespace
}  // namespace fw
