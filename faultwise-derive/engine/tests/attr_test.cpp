/*
 * Checks how helper attributes are read into `Attrs` and how a display record is rendered to
 * tokens. `Read` puts an attribute list in front of a small struct, parses it and runs
 * `Attrs::get` on the result. The first tests follow format arguments through `parse_token_expr`,
 * the middle ones cover accepted and refused attributes with the place each error is reported, and
 * the last ones build records by hand and call `to_tokens`. Spans are checked along with the text,
 * since they decide where names resolve and where the compiler reports.
 */
#include "derive/attr.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "builder/quote.h"
#include "derive/impl_builder.h"
#include "derive/messages.h"
#include "parsed_item.h"

namespace fw {
namespace {

using testing::expect_report;
using testing::Marked;
using testing::ParsedItem;

// The attribute list of `LIST struct S;`, read.
struct Read {
  // Built before `attrs`, whose markers point at attributes held in here, and destroyed after it.
  ParsedItem p;
  std::optional<Result<Attrs>> attrs;

  // The list stands first in the source, so columns such as "1:9" count from its first character.
  explicit Read(const std::string& list) : p(list + " struct S;") {
    if (p.ok()) attrs.emplace(Attrs::get(*p.buf, p.item->attrs));
  }
  bool ok() const { return attrs && attrs->ok(); }
  const Attrs& value() const { return attrs->value(); }
  std::string why() const {
    if (!p.ok()) return p.failure;
    return attrs->ok() ? "" : attrs->error().text();
  }
};

struct ArgsCase {
  const char* args;      // inside `#[error(...)]`
  const char* expected;  // canonical text of `args`
};

// Where an expression may begin, `.name` becomes the local `name` and `.0` becomes `_0`; after an
// operand the dot is an ordinary field access. That start state holds after an opening bracket, an
// operator, a comma or a keyword such as `return`, and not after the raw identifier `r#return`.
TEST(ParseTokenExpr, ShorthandRewriting) {
  // The lexer reads the `0.1` of `.0.1` as a single float literal, so it has to be split: `_0`, a
  // dot and `1`. In `x.0.1` nothing is rewritten and the literal stays whole. The index 4294967295
  // is the largest 32-bit value; one more is refused among the errors further down.
  const ArgsCase cases[] = {
      {R"("msg")", ""},
      {R"("msg",)", ""},
      {R"("msg", x)", ", x"},
      {R"("msg", x,)", ", x ,"},
      {R"("{}", .field)", ", field"},
      {R"("{}", .r#type)", ", r#type"},
      {R"("{}", .0)", ", _0"},
      {R"("{}", .4294967295)", ", _4294967295"},
      {R"("{}", .0.1)", ", _0 . 1"},
      {R"("{}", .2.5)", ", _2 . 5"},
      {R"("{}", .0.1.2)", ", _0 . 1 . 2"},
      // After an identifier or a group a `.` is a field access as written.
      {R"("{}", self.0)", ", self . 0"},
      {R"("{}", (a).0)", ", ( a ) . 0"},
      {R"("{}", a.b + .c)", ", a . b + c"},
      {R"("{}", x.0.1)", ", x . 0.1"},
      // Reserved words are not field names.
      {R"("{}", .self)", ", . self"},
      {R"("{}", .match)", ", . match"},
      // A group's contents and the token after an operator begin an expression.
      {R"("{}", f(.0))", ", f ( _0 )"},
      {R"("{}", [.0])", ", [ _0 ]"},
      {R"("{}", {.0})", ", { _0 }"},
      {R"("{}", x = .0)", ", x = _0"},
      {R"("{}", &.a, -.b, !.c, *.d)", ", & a , - b , ! c , * d"},
      {R"("{}", .a += .b)", ", a += b"},
      {R"("{}", a -> .b)", ", a -> b"},
      {R"("{}", if .x { .y } else { .z })", ", if x { y } else { z }"},
      {R"("{}", match .x { _ => .y })", ", match x { _ => y }"},
      {R"("{}", return .x)", ", return x"},
      {R"("{}", r#return .x)", ", r#return . x"},
      {R"("{}", f(a, .b))", ", f ( a , b )"},
      {R"("{}", f((.0)))", ", f ( ( _0 ) )"},
      // Not a shorthand: nothing to rewrite.
      {R"("{}", ..x)", ", .. x"},
      {R"("{}", .0.)", ", . 0."},
      {R"("{}", .1e5)", ", . 1e5"},
      {R"("{}", .0.1f32)", ", . 0.1f32"},
      {R"("{}", 1.0)", ", 1.0"},
  };
  for (const ArgsCase& c : cases) {
    Read r(std::string("#[error(") + c.args + ")]");
    ASSERT_TRUE(r.ok()) << c.args << ": " << r.why();
    const Display& d = *r.value().display;
    EXPECT_EQ(to_text(d.args), c.expected) << c.args;
    // Any argument turns formatting on, even beside a string without placeholders, as in `"msg",
    // x`; a lone trailing comma leaves `args` empty.
    EXPECT_EQ(d.needs_formatting, !d.args.empty()) << c.args;
    EXPECT_FALSE(d.needs_as_display || d.warn_recursion) << c.args;
    EXPECT_TRUE(d.field_traits.empty() && d.bindings.empty()) << c.args;
  }
}

TEST(ParseTokenExpr, RewrittenTokensTakeTheLiteralsSpan) {
  Read r(R"(#[error("{}", .0, .1.2, f(x))])");
  ASSERT_TRUE(r.ok()) << r.why();
  const TokenStream& args = r.value().display->args;
  ASSERT_EQ(to_text(args), ", _0 , _1 . 2 , f ( x )");
  // `_0` and `_1` resolve where the fields are bound, at the call site.
  EXPECT_EQ(r.p.at(args[1].span), "1:16~call-site");  // `0` of `.0`
  // Tokens 3 to 5 are `_1`, `.` and `2`, all cut from the literal at column 20; of the three, `_1`
  // alone resolves at the call site.
  for (int i = 3; i <= 5; ++i)
    EXPECT_EQ(r.p.at(args[i].span), i == 3 ? "1:20~call-site" : "1:20") << i;  // `1.2`
  EXPECT_EQ(args[4].spacing, Spacing::Alone);
  EXPECT_EQ(args[5].lit_form, Token::LitForm::Unsuffixed);
  // A rewritten group keeps the span of the group as written.
  EXPECT_EQ(r.p.at(args[8].span), "1:26");
  EXPECT_EQ(args[8].delimiter, Delimiter::Parenthesis);
}

// Built token by token, because source text has no way to write an invisible group. The `. 0`
// inside keeps its form instead of becoming `_0`, and the dot after the group is a field access,
// as it is after `(a)`.
TEST(ParseTokenExpr, InvisibleGroupIsPassedThroughAndEndsTheExpressionStart) {
  // `, ⟪. 0⟫ . x` with an invisible group, as a macro would hand it over.
  Buffer buf;
  buf.push_punct(',', Spacing::Alone, Span::of(1));
  buf.push_open(Delimiter::None, Span::of(2), Span::of(2), Span::of(2));
  buf.push_punct('.', Spacing::Alone, Span::of(3));
  buf.push_literal("0", Span::of(4));
  buf.push_close();
  buf.push_punct('.', Spacing::Alone, Span::of(5));
  buf.push_ident("x", false, Span::of(6));
  ASSERT_TRUE(buf.finish());
  ParseStream ps = ParseStream::top(buf);
  Result<TokenStream> r = parse_token_expr(ps, false);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.value().size(), 7u);  // the group is its Open, two tokens and its Close
  EXPECT_EQ(r.value()[1].delimiter, Delimiter::None);
  EXPECT_EQ(to_text(r.value()), ", . 0 . x");
}

// Excessive depth ends in an error: 100 levels pass and 5000 are refused, so the limit lies
// somewhere between.
TEST(ParseTokenExpr, DeepNestingIsRefused) {
  auto nested = [](int depth) {
    return std::string("#[error(\"{}\", ") + std::string(depth, '(') + ".0" +
           std::string(depth, ')') + ")]";
  };
  Read shallow(nested(100));
  ASSERT_TRUE(shallow.ok()) << shallow.why();
  Read deep(nested(5000));
  ASSERT_TRUE(deep.p.ok()) << deep.p.failure;
  ASSERT_FALSE(deep.ok());
  EXPECT_EQ(deep.attrs->error().text(), messages::kNestingTooDeep);
}

struct ErrorCase {
  const char* list;  // attributes before `struct S;`, with « » markers
  std::string message;
};

// An error is placed at the token that broke the rule: a repeat at the `#` of the second
// attribute, a bad index at its literal. `#[from(skip)]` between two `#[from]` is passed over, so
// the repeat is still found at the third.
TEST(Get, ErrorsAndTheirLocations) {
  using namespace messages;
  const std::string kAtEnd = kEndOfInput;
  const ErrorCase cases[] = {
      {"#[«»error]", kErrorWithoutArguments},
      {"#[error «»= \"x\"]", kErrorWithValue},
      {"#[error(«»)]", kAtEnd + kErrorArgumentExpected},
      {"#[error[«»]]", kAtEnd + kErrorArgumentExpected},
      {"#[error{«»}]", kAtEnd + kErrorArgumentExpected},
      {"#[error(«»other)]", kErrorArgumentExpected},
      {"#[error(«»r#transparent)]", kErrorArgumentExpected},
      {"#[error(«»r#fmt = f)]", kErrorArgumentExpected},
      {"#[error(«»b\"x\")]", kErrorArgumentExpected},
      {"#[error(«»1)]", kErrorArgumentExpected},
      {"#[error(transparent«», \"x\")]", kUnexpectedToken},
      {"#[error(fmt = path «»extra)]", kUnexpectedToken},
      {"#[error(fmt«»)]", expected_punct('=')},
      {"#[error(fmt «»path)]", expected_punct('=')},
      {"#[error(\"a\")] «#»[error(\"b\")]", kDuplicateDisplay},
      {"#[error(transparent)] «#»[error(transparent)]", kDuplicateTransparent},
      {"#[error(fmt = a)] «#»[error(fmt = b)]", kDuplicateFmt},
      {"#[source«»(x)]", kUnexpectedInAttribute},
      {"#[source«»[]]", kUnexpectedInAttribute},
      {"#[source «»= x]", kUnexpectedInAttribute},
      {"#[backtrace«»(x)]", kUnexpectedInAttribute},
      {"#[backtrace «»= x]", kUnexpectedInAttribute},
      {"#[source] «#»[source]", kDuplicateSource},
      {"#[backtrace] «#»[backtrace]", kDuplicateBacktrace},
      {"#[from] «#»[from]", kDuplicateFrom},
      {"#[error(\"{}\", .«»0u8)]", kExpectedUnsuffixedInteger},
      {"#[error(\"{}\", f(.«»0u8))]", kExpectedUnsuffixedInteger},
      {"#[error(\"{}\", .«»4294967296)]", kNumberTooLarge},
      {"#[error(\"{}\", .«»99999999999999999999999)]", kNumberTooLarge},
      // The repeat is found once its keyword or path is read, before any
      // leftover token; a fault in reading them is reported first.
      {"#[error(transparent)] «#»[error(transparent extra)]", kDuplicateTransparent},
      {"#[error(fmt = a)] «#»[error(fmt = b extra)]", kDuplicateFmt},
      {"#[error(fmt = a)] #[error(fmt = «»1)]", kExpectedIdentifier},
      {"#[error(\"a\")] #[error(«»)]", kAtEnd + kErrorArgumentExpected},
      {"#[error(fmt = a)] #[error(fmt«»)]", expected_punct('=')},
      {"#[error(\"a\")] #[error(\"{}\", .«»0u8)]", kExpectedUnsuffixedInteger},
      // The first error ends the list.
      {"#[source«»(x)] #[error()]", kUnexpectedInAttribute},
      {"#[from] #[from(skip)] «#»[from]", kDuplicateFrom},
  };
  for (const ErrorCase& c : cases) {
    Marked m(c.list);
    Read r(m.source);
    ASSERT_TRUE(r.p.ok()) << c.list << ": " << r.p.failure;
    ASSERT_FALSE(r.ok()) << c.list;
    SCOPED_TRACE(c.list);
    expect_report(r.p, r.attrs->error(), m, c.message);
  }
}

// A helper is matched by its plain one-word name. A raw `r#source`, a longer path such as
// `faultwise::from` and a leading `::` all fail to match and are skipped without an error.
TEST(Get, NoHelperAttributes) {
  Read r(
      "#[derive(Debug)] #[doc = \"x\"] #[serde(source)] #[r#source] #[faultwise::from] "
      "#[::backtrace] #[error::x]");
  ASSERT_TRUE(r.ok()) << r.why();
  const Attrs& a = r.value();
  EXPECT_FALSE(a.display || a.fmt || a.transparent || a.source || a.from || a.backtrace);
}

// `#[from]` with arguments or a value is ignored without an error, whereas `#[source(x)]` is
// refused. Ignored ones do not count as a first marker, so a plain `#[from]` after them is
// accepted.
TEST(Get, FromWithArgumentsIsSomeoneElses) {
  for (const char* list : {"#[from(skip)]", "#[from = x]", "#[from(skip)] #[from = y]"}) {
    Read r(list);
    ASSERT_TRUE(r.ok()) << list << ": " << r.why();
    EXPECT_FALSE(r.value().from) << list;
  }
  Read both("#[from(skip)] #[from]");
  ASSERT_TRUE(both.ok()) << both.why();
  EXPECT_TRUE(both.value().from);
}

// The attribute pointers give the position in the list. The spans sit on the deciding word: column
// 3 is `source` after `#[`, and column 40 is `transparent` inside the parentheses and not `error`.
TEST(Get, MarkersPointAtTheirAttributes) {
  Read r("#[source] #[from] #[backtrace] #[error(transparent)]");
  ASSERT_TRUE(r.ok()) << r.why();
  const Attrs& a = r.value();
  const Vec<Attribute>& list = r.p.item->attrs;
  ASSERT_TRUE(a.source && a.from && a.transparent);
  EXPECT_EQ(a.source->attribute, &list[0]);
  EXPECT_EQ(r.p.at(a.source->span), "1:3");
  EXPECT_EQ(a.from->attribute, &list[1]);
  EXPECT_EQ(r.p.at(a.from->span), "1:13");
  EXPECT_EQ(a.backtrace, &list[2]);
  EXPECT_EQ(a.transparent->attribute, &list[3]);
  EXPECT_EQ(r.p.at(a.transparent->span), "1:40");
  EXPECT_FALSE(a.display || a.fmt);
}

TEST(Get, TransparentAndDisplayAreReadTogether) {
  Read r("#[error(transparent)] #[error(\"x\")]");
  ASSERT_TRUE(r.ok()) << r.why();
  EXPECT_TRUE(r.value().transparent);
  EXPECT_TRUE(r.value().display);
}

// The value is the decoded string: escapes are resolved, and a raw string is taken as it stands.
// Parentheses, brackets and braces all serve around the arguments.
TEST(Get, DisplayLiteral) {
  struct Case {
    const char* list;
    const char* value;
  };
  const Case cases[] = {
      {R"(#[error("plain")])", "plain"},
      {R"(#[error("a\"b\\c\n")])", "a\"b\\c\n"},
      {R"(#[error(r#"raw "quoted" {}"#)])", "raw \"quoted\" {}"},
      {R"(#[error["brackets"]])", "brackets"},
      {R"(#[error{"braces", x}])", "braces"},
  };
  for (const Case& c : cases) {
    Read r(c.list);
    ASSERT_TRUE(r.ok()) << c.list << ": " << r.why();
    const Display& d = *r.value().display;
    EXPECT_EQ(d.format_string.value, c.value) << c.list;
    EXPECT_EQ(r.p.at(d.format_string.span), "1:9") << c.list;
    EXPECT_EQ(d.attribute, &r.p.item->attrs[0]) << c.list;
  }
}

TEST(Get, FmtPath) {
  const char* cases[][2] = {
      {"#[error(fmt = f)]", "f"},
      {"#[error(fmt = crate::m::f::<T>)]", "crate :: m :: f ::< T >"},
      {"#[error(fmt = <T as Tr>::f)]", "< T as Tr >:: f"},
      {"#[error[fmt = ::m::f]]", ":: m :: f"},
  };
  for (auto& c : cases) {
    Read r(c[0]);
    ASSERT_TRUE(r.ok()) << c[0] << ": " << r.why();
    ASSERT_TRUE(r.value().fmt) << c[0];
    EXPECT_EQ(r.value().fmt->path.range.text(), c[1]) << c[0];
    EXPECT_EQ(r.value().fmt->attribute, &r.p.item->attrs[0]) << c[0];
  }
}

TEST(Trait, RendersAsCorePathInDeclarationOrder) {
  const char* names[] = {"Debug",   "Display", "Octal",    "LowerHex", "UpperHex",
                         "Pointer", "Binary",  "LowerExp", "UpperExp"};
  // Casts 0 to 8 to the enum, so `names` has to follow its declaration order; adding or moving an
  // entry shifts the pairs.
  for (int i = 0; i < 9; ++i) {
    Trait t = static_cast<Trait>(i);
    EXPECT_STREQ(trait_name(t), names[i]);
    TokenStream ts = trait_tokens(t);
    EXPECT_EQ(to_text(ts), std::string(":: core :: fmt :: ") + names[i]);
    for (const Token& tt : ts) EXPECT_EQ(tt.span, Span::call_site());
  }
  // Pairs sort by field index and then by declaration order: `{0, Display}` is listed first here
  // and still comes out after `{0, Debug}`.
  std::set<std::pair<std::uint32_t, Trait>> traits{{0, Trait::Display},
                                                   {0, Trait::Debug},
                                                   {1, Trait::Debug}};
  std::vector<std::pair<std::uint32_t, Trait>> sorted(traits.begin(), traits.end());
  std::vector<std::pair<std::uint32_t, Trait>> expected{{0, Trait::Debug},
                                                        {0, Trait::Display},
                                                        {1, Trait::Debug}};
  EXPECT_EQ(sorted, expected);
}

// A display record made by hand, as the shorthand expansion leaves it.
Display display(const char* value, bool needs_formatting, TokenStream args = {}) {
  Display d;
  // Span 50 stands for the literal in the render tests, which look for it on tokens derived from
  // the string.
  d.format_string = LitStr{value, Span::of(50)};
  d.needs_formatting = needs_formatting;
  d.args = std::move(args);
  return d;
}

// Groups need no recursion, as their Open and Close lie in the stream beside their contents.
void visit(const TokenStream& ts, const std::function<void(const Token&)>& f) {
  for (const Token& t : ts) f(t);
}

TEST(DisplayRender, Forms) {
  const Span cs = Span::call_site();
  struct Case {
    Display d;
    const char* expected;
  };
  // With a binding the call is wrapped in a `match` on a tuple. The trailing comma matters for a
  // single one: in Rust `( x , )` is a tuple and `( x )` is just `x`.
  Display one = display("{__display_path}", true);
  one.bindings.push_back(
      {Ident{Text("__display_path"), false, Span::of(50)}, quote(cs, "path . as_display ( )")});
  Display two = display("{__field0:?} {__pointer1:p}", true, quote(cs, ", extra = 1"));
  two.bindings.push_back({Ident{Text("__field0"), false, Span::of(50)}, quote(cs, "_0")});
  two.bindings.push_back({Ident{Text("__pointer1"), false, Span::of(50)},
                          quote(cs, ":: faultwise :: __private :: Var ( _1 )")});
  // The extra `_fmt` calls itself, which triggers the compiler's `unconditional_recursion` lint at
  // the literal; nothing else in the output calls it.
  Display self_plain = display("{self}", true);
  self_plain.warn_recursion = true;
  // Without formatting the string goes to `write_str`. `{{x}}` must not take that way although it
  // has no placeholder, since `write_str` would print both pairs of braces.
  const Case cases[] = {
      {display("plain text", false), R"(__formatter . write_str ( "plain text" ))"},
      {display("{{x}}", true), R"(:: core :: write ! ( __formatter , "{{x}}" ))"},
      {display("{}", true, quote(cs, ", x")), R"(:: core :: write ! ( __formatter , "{}" , x ))"},
      {one, R"(match ( path . as_display ( ) , ) { ( __display_path , ) => )"
            R"(:: core :: write ! ( __formatter , "{__display_path}" ) })"},
      {two,
       R"(match ( _0 , :: faultwise :: __private :: Var ( _1 ) , ) { ( __field0 , __pointer1 , ) => )"
       R"(:: core :: write ! ( __formatter , "{__field0:?} {__pointer1:p}" , extra = 1 ) })"},
      {self_plain, R"(# [ warn ( unconditional_recursion ) ] fn _fmt ( ) { _fmt ( ) } )"
                   R"(:: core :: write ! ( __formatter , "{self}" ))"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(to_text(c.d.to_tokens(call_site_word(kFormatter))), c.expected);
}

TEST(DisplayRender, Spans) {
  const Span cs = Span::call_site();
  // Each origin has its own number, so a lost or swapped span shows: 50 for the literal, 60 and 61
  // for the arguments, 70 for the bound expression.
  Display d = display("{__display_x}", true,
                      TokenStream{Token::punct(',', Spacing::Alone, Span::of(60)),
                                  Token::ident("y", Span::of(61))});
  d.warn_recursion = true;
  d.bindings.push_back(
      {Ident{Text("__display_x"), false, Span::of(50)}, {Token::ident("x", Span::of(70))}});
  TokenStream out = d.to_tokens(call_site_word(kFormatter));
  ASSERT_GE(out.size(), 6u);

  // The recursion item: `# [..] fn _fmt ( ) { .. }`, six trees, every token
  // at the literal.
  std::size_t item_end = 0;
  // `skip` goes past one whole tree, so `[..]`, `( )` and `{ .. }` each take one step beside `#`,
  // `fn` and `_fmt`.
  for (int tree = 0; tree < 6; ++tree) item_end = out.skip(item_end);
  TokenStream item(out.begin(), out.begin() + item_end);
  visit(item, [&](const Token& t) { EXPECT_EQ(t.span, Span::of(50)) << to_text(t); });

  // The rest: template tokens at the call site, interpolated ones keep theirs.
  TokenStream rest(out.begin() + item_end, out.end());
  visit(rest, [&](const Token& t) {
    Span expected = cs;
    if (t.kind == Token::Kind::Literal) expected = Span::of(50);
    if (t.is_ident("x")) expected = Span::of(70);
    if (t.is_ident("y")) expected = Span::of(61);
    if (t.is_ident("__display_x")) expected = Span::of(50);
    // The template emits commas of its own at the call site, so the text cannot tell the
    // argument's comma apart; its span does.
    if (t.is_punct(',') && t.span == Span::of(60)) expected = Span::of(60);
    EXPECT_EQ(t.span, expected) << to_text(t);
  });
}

}  // namespace
}  // namespace fw
