// The struct and enum generators, checked in the canonical token text against a table of shapes,
// and the spans that make compile errors point at the user's code. Whole expansions are golden
// files (tests/golden/, checked by the `golden` CTest test).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "derive/ast.h"
#include "derive/driver.h"
#include "derive/expand.h"
#include "parsed_item.h"
#include "syntax/parse.h"
#include "tokens/lexer.h"

namespace fw {
namespace {

// One item lexed, parsed and expanded; keeps the buffer and the parse
// alive, since the output and the model refer to them.
class Expanded {
 public:
  // Stops at the first step that fails and keeps its message. After a failure tokens_ is empty, so
  // token searches find nothing, while text() gives the message.
  explicit Expanded(std::string_view src, const Options& options = {}) : parsed_(src) {
    if (!parsed_.ok()) {
      error_ = parsed_.failure;
      return;
    }
    // The options reach only the expansion; parsing is the same for every setting.
    Result<TokenStream> out = try_expand(*parsed_.item, options);
    if (!out.ok()) {
      error_ = "expand error: " + out.error().text();
      return;
    }
    tokens_ = std::move(out.value());
  }

  // Returns the error in place of the expansion, so that a check on the text prints the reason
  // when the item did not expand.
  std::string text() const { return error_.empty() ? std::string(to_text(tokens_)) : error_; }
  const TokenStream& tokens() const { return tokens_; }
  const DeriveInput* item() const { return parsed_.item.get(); }

  // The span of the first input identifier spelled `word`.
  Span span_of(std::string_view word) const {
    // Walks the buffer's entries from its start, so the first spelling in the source wins,
    // wherever it stands. In `#[source] inner: Inner` the word `source` is the attribute's; in
    // `source: Inner` it is the field's own name. Case counts, so `trace` and `Trace` are two
    // words. A null buffer skips the loop and ends in the failure below.
    const Buffer* buf = parsed_.buf.get();
    for (std::uint32_t i = 0; buf && i < buf->end(); ++i) {
      const Entry& e = (*buf)[i];
      if (e.kind == Entry::Kind::Ident && e.text == word) return e.span;
    }
    ADD_FAILURE() << "no identifier " << word << " in the input";
    return Span::call_site();
  }
  // Goes through the source map of this very parse, so only spans that come from this item may be
  // passed in.
  std::string describe(Span s) const { return parsed_.map.describe(s); }

 private:
  // Must stay the first member: members are destroyed in reverse order, so the tokens go before
  // the buffer and the parse they refer to.
  testing::ParsedItem parsed_;
  TokenStream tokens_;
  // Empty means success; text() decides by this alone.
  std::string error_;
};

// ---------------------------------------------------------------------------
// Shapes: each row names fragments the expansion must hold and must not.

struct ShapeCase {
  // Printed with each failure, since one test runs many rows.
  const char* name;
  const char* src;
  // Give each row at least one fragment here. An error message in place of the expansion would
  // satisfy a list of absent fragments alone.
  std::vector<const char*> present;
  // The default lets a row leave this list out.
  std::vector<const char*> absent = {};
};

// Fragments are searched for as plain substrings, so they must be spelled exactly as the canonical
// text, with its blanks. A fragment pins only what it quotes: one ending in `for S { }` demands an
// empty impl body, while one ending in `{ #` only demands that an attribute comes next. EXPECT
// rather than ASSERT keeps the remaining rows running after a failure.
void check_shapes(const std::vector<ShapeCase>& cases) {
  for (const ShapeCase& c : cases) {
    Expanded e(c.src);
    const std::string text = e.text();
    for (const char* frag : c.present)
      EXPECT_NE(text.find(frag), std::string::npos) << c.name << ": missing `" << frag << "` in\n"
                                                    << text;
    for (const char* frag : c.absent)
      EXPECT_EQ(text.find(frag), std::string::npos)
          << c.name << ": unexpected `" << frag << "` in\n"
          << text;
  }
}

// Ends in a blank, so that an item can be appended directly.
constexpr const char* kDerive = "#[derive(Error, Debug)] ";

std::string with_derive(const char* rest) { return std::string(kDerive) + rest; }

TEST(ImplStruct, Shapes) {
  // The table borrows these strings through c_str(), so they have to outlive the call to
  // check_shapes.
  const std::string plain = with_derive("struct S;");
  // Two generic parameters but no type parameter: the `Self :` predicate depends on type
  // parameters only.
  const std::string lifetimes =
      with_derive("#[error(\"x\")] struct S<'a, const N: usize> { s: &'a str }");
  const std::string io_source =
      with_derive("#[error(\"x\")] struct S<T> { source: std::io::Error, t: T }");
  // The parameter stands inside the Option, and the bound falls on `E`, not on `Option<E>`. The
  // `?` makes `source` return None for an empty field. The backtrace field has no attribute and is
  // recognised by its type.
  const std::string opt_source =
      with_derive("#[error(\"x\")] struct S<E> { source: Option<E>, backtrace: Backtrace }");
  const std::string transparent = with_derive("#[error(transparent)] struct S<T>(T);");
  // The field's type is `Inner`, so here the attribute alone makes it the backtrace field.
  const std::string transparent_bt =
      with_derive("#[error(transparent)] struct S { #[backtrace] inner: Inner }");
  // Forwarding to the source already covers the field, so a `provide_ref` for the same field must
  // not appear beside it.
  const std::string both_roles =
      with_derive("#[error(\"x\")] struct S { #[source] #[backtrace] inner: Inner }");
  // An `Option<Backtrace>` is filled with `Some(capture())`. A field of type `Backtrace` itself is
  // filled through `From::from` instead, as ExpandSpans.BacktraceReadAtItsType shows.
  const std::string opt_backtrace = with_derive(
      "#[error(\"x\")] struct S { #[from] source: io::Error, #[backtrace] backtrace: Option<Backtrace> }");
  // The incoming value fills the one field that plays both roles. A captured backtrace as well
  // would name the field twice in the initialiser, which Rust rejects.
  const std::string from_is_backtrace =
      with_derive("#[error(\"x\")] struct S { #[from] #[backtrace] source: Inner }");
  // The conversion takes the bare `io::Error` and wraps it, so `?` works on a result holding that
  // error.
  const std::string opt_from =
      with_derive("#[error(\"x\")] struct S { #[from] source: Option<io::Error> }");
  const std::string tuple = with_derive("#[error(\"io\")] struct E(#[from] io::Error);");
  // The format string names `b` first and `a` with two traits. The predicates still come in field
  // order, `A` before `B`, and `A` gets both its traits in one predicate, Debug before Display.
  const std::string traits =
      with_derive("#[error(\"{b} {a:?} {a}\")] struct S<A, B> { a: A, b: B }");
  // The Error impl adds `Inner<T>: Error + 'static` after the user's own predicate. The Display
  // and From impls carry the user's predicate unchanged, because the message `x` prints no field.
  const std::string where_kept =
      with_derive("#[error(\"x\")] struct S<T> where T: Clone { #[from] source: Inner<T> }");
  const std::string by_reference =
      with_derive("#[error(\"x\")] struct S { source: &'static Inner }");
  // `as_ref()` on the Option gives a reference to the stored reference, and the extra `*` takes
  // that layer off again.
  const std::string optional_reference =
      with_derive("#[error(\"x\")] struct S { source: Option<&'static Inner> }");
  // Matching on `self` binds `source` by reference, so the stored reference is one layer down here
  // too, unlike the struct's direct `self.source`.
  const std::string variant_reference =
      with_derive("enum E { #[error(\"x\")] A { source: &'static Inner } }");
  const std::string raw_member =
      with_derive("#[error(\"x\")] struct S { #[source] r#type: Inner }");

  // The first row asks for the whole Error impl, attributes included; the others quote just the
  // part their shape is about.
  check_shapes({
      {"no roles, no display: empty error impl and nothing else",
       plain.c_str(),
       {"# [ allow ( unused_qualifications ) ] # [ automatically_derived ] impl :: faultwise :: __private :: Error for S { }"},
       {"Display", "From", "fn"}},
      {"lifetime and const parameters get no Self bound",
       lifetimes.c_str(),
       {"impl < 'a , const N : usize > :: faultwise :: __private :: Error for S < 'a , N > { }",
        ":: core :: fmt :: Display for S < 'a , N > { #"},
       {"Self :"}},
      {"a source not mentioning a parameter adds only the Self predicate",
       io_source.c_str(),
       {"Error for S < T > where Self : :: core :: fmt :: Debug + :: core :: fmt :: Display { fn source",
        ":: core :: fmt :: Display for S < T > { #"}},
      {"Option source: bound on the parameter, `?` in source, `if let` in provide",
       opt_source.c_str(),
       {"where E : :: faultwise :: __private :: Error + 'static , Self :",
        ":: core :: option :: Option :: Some ( :: faultwise :: __private :: Source ( self . source . as_ref ( ) ? ) . as_dyn_error ( ) )",
        "{ use :: faultwise :: __private :: FaultwiseProvide as _ ; if let :: core :: option :: Option :: Some ( source ) = & self . source { :: faultwise :: __private :: Source ( source ) . faultwise_provide ( request ) ; } if let :: core :: option :: Option :: Some ( backtrace ) = :: faultwise :: __private :: BacktraceField :: faultwise_backtrace ( & self . backtrace ) { request . provide_ref :: < :: faultwise :: __private :: Backtrace > ( backtrace ) ; } }"}},
      {"transparent generic field",
       transparent.c_str(),
       {"where T : :: faultwise :: __private :: Error , Self : :: core :: fmt :: Debug + :: core :: fmt :: Display { fn source ( & self ) -> :: core :: option :: Option < & ( dyn :: faultwise :: __private :: Error + 'static ) > { use :: faultwise :: __private :: AsDynError as _ ; :: faultwise :: __private :: Error :: source ( :: faultwise :: __private :: Source ( & self . 0 ) . as_dyn_error ( ) ) } }",
        ":: core :: fmt :: Display for S < T > where T : :: core :: fmt :: Display { # [ allow ( clippy :: used_underscore_binding ) ] fn fmt ( & self , __formatter : & mut :: core :: fmt :: Formatter ) -> :: core :: fmt :: Result { :: core :: fmt :: Display :: fmt ( & self . 0 , __formatter ) } }"},
       {"provide"}},
      {"transparent over a backtrace field offers it",
       transparent_bt.c_str(),
       {"{ if let :: core :: option :: Option :: Some ( backtrace ) = :: faultwise :: __private :: BacktraceField :: faultwise_backtrace ( & self . inner ) { request . provide_ref :: < :: faultwise :: __private :: Backtrace > ( backtrace ) ; } }"},
       {"faultwise_provide"}},
      {"one field as source and backtrace is only forwarded",
       both_roles.c_str(),
       {"{ use :: faultwise :: __private :: FaultwiseProvide as _ ; :: faultwise :: __private :: Source ( & self . inner ) . faultwise_provide ( request ) ; } }"},
       {"provide_ref"}},
      {"marked Option<Backtrace>: offered when present, captured into Some",
       opt_backtrace.c_str(),
       {":: faultwise :: __private :: Source ( & self . source ) . faultwise_provide ( request ) ; if let :: core :: option :: Option :: Some ( backtrace ) = :: faultwise :: __private :: BacktraceField :: faultwise_backtrace ( & self . backtrace ) { request . provide_ref :: < :: faultwise :: __private :: Backtrace > ( backtrace ) ; }",
        "S { source : source , backtrace : :: core :: option :: Option :: Some ( :: faultwise :: __private :: Backtrace :: capture ( ) ) , }"}},
      {"a from field that is the backtrace is initialised once",
       from_is_backtrace.c_str(),
       {"fn from ( source : Inner ) -> Self { S { source : source , } }"},
       {"capture"}},
      {"Option from field converts from the inner type",
       opt_from.c_str(),
       {":: core :: convert :: From < io :: Error > for S { fn from ( source : io :: Error ) -> Self { S { source : :: core :: option :: Option :: Some ( source ) , } } }"}},
      {"tuple struct: braced initialiser, parenthesised pattern",
       tuple.c_str(),
       {"E { 0 : source , }", "let Self ( _0 ) = self ;",
        ":: core :: option :: Option :: Some ( :: faultwise :: __private :: Source ( & self . 0 ) . as_dyn_error ( ) )"}},
      {"display bounds by position then trait",
       traits.c_str(),
       {":: core :: fmt :: Display for S < A , B > where A : :: core :: fmt :: Debug + :: core :: fmt :: Display , B : :: core :: fmt :: Display {",
        "{ use :: faultwise :: __private :: AsDisplay as _ ; # [ allow ( unused_variables , deprecated ) ] let Self { a , b } = self ;"}},
      {"own where-clause first everywhere, From has no inferred bounds",
       where_kept.c_str(),
       {"Error for S < T > where T : Clone , Inner < T > : :: faultwise :: __private :: Error + 'static , Self : :: core :: fmt :: Debug + :: core :: fmt :: Display {",
        ":: core :: fmt :: Display for S < T > where T : Clone { #",
        ":: core :: convert :: From < Inner < T > > for S < T > where T : Clone { fn from"}},
      {"a keyword member is written raw",
       raw_member.c_str(),
       {"Some ( :: faultwise :: __private :: Source ( & self . r#type ) . as_dyn_error ( ) )",
        "let Self { r#type } = self ;"}},
      // A `&&E` would be a source in its own right, whose `source()` is the
      // `&E`; the `E` is what callers downcast to.
      {"a source held by reference is the reference itself",
       by_reference.c_str(),
       {"Some ( :: faultwise :: __private :: Source ( self . source ) . as_dyn_error ( ) )"}},
      {"an optional one, through one more *",
       optional_reference.c_str(),
       {"Some ( :: faultwise :: __private :: Source ( * self . source . as_ref ( ) ? ) . as_dyn_error ( ) )"}},
      {"an enum's, bound by reference, through one more *",
       variant_reference.c_str(),
       {"Some ( :: faultwise :: __private :: Source ( * source ) . as_dyn_error ( ) )"}},
  });
}

// Without `provide`: the expansion with `provide` less its `provide` method,
// then one `ReadBacktrace` impl reading each backtrace field. An item with
// no backtrace field expands the same either way.
TEST(Expand, WithoutProvide) {
  struct Case {
    const char* name;
    std::string src;
    const char* read_impl;  // the tail added without provide, or "" for none
  };
  // The sources are std::string here, so rows can build them in place and own them. Each tail is
  // quoted only in part, from the part of the impl that matters for the row.
  const std::vector<Case> cases = {
      {"named field beside a from source",
       with_derive("#[error(\"x\")] struct S { #[from] source: io::Error, backtrace: Backtrace }"),
       "# [ allow ( unused_qualifications ) ] # [ automatically_derived ] impl :: faultwise :: __private :: ReadBacktrace for S { fn faultwise_read_backtrace ( & self ) { let _ = :: faultwise :: __private :: BacktraceField :: faultwise_backtrace ( & self . backtrace ) ; } }"},
      {"tuple Option field, generics and where clause kept",
       with_derive(
           "#[error(\"x\")] struct S<'a, T: Clone>(#[source] Inner<T>, &'a str, #[backtrace] Option<Backtrace>) where T: Copy;"),
       "impl < 'a , T : Clone > :: faultwise :: __private :: ReadBacktrace for S < 'a , T > where T : Copy { fn faultwise_read_backtrace ( & self ) { let _ = :: faultwise :: __private :: BacktraceField :: faultwise_backtrace ( & self . 2 ) ; } }"},
      {"one field as source and backtrace",
       with_derive("#[error(\"x\")] struct S { #[source] #[backtrace] inner: Inner }"),
       "{ let _ = self . inner ; }"},
      {"enum: an arm per variant, with and without a backtrace",
       with_derive(
           "enum E { #[error(\"a\")] A { source: Inner, #[backtrace] bt: Option<Backtrace> }, #[error(\"b\")] B(#[from] Inner, Backtrace), #[error(\"c\")] C }"),
       "{ fn faultwise_read_backtrace ( & self ) { # [ allow ( deprecated ) ] match self { E :: A { bt : backtrace , .. } => { let _ = :: faultwise :: __private :: BacktraceField :: faultwise_backtrace ( backtrace ) ; } E :: B { 1 : backtrace , .. } => { let _ = :: faultwise :: __private :: BacktraceField :: faultwise_backtrace ( backtrace ) ; } E :: C { .. } => { } } } }"},
      {"no backtrace field: unchanged",
       with_derive("#[error(\"x\")] struct S { #[from] source: io::Error }"), ""},
      {"enum without one: unchanged", with_derive("enum E { #[error(\"x\")] A(#[source] Inner) }"),
       ""},
  };
  // Each source is expanded twice. From the text with `provide` the method is cut out, and what is
  // left must be a prefix of the text without it; whatever follows that prefix is the
  // ReadBacktrace impl, or nothing.
  for (const Case& c : cases) {
    // Not const, since the method is erased from it in place.
    std::string with = Expanded(c.src).text();
    const std::string without = Expanded(c.src, Options{false}).text();
    // The method's body is the first brace group after its name; it holds
    // no literals, so braces can be counted in the text.
    if (std::size_t at = with.find("fn provide <"); at != std::string::npos) {
      // Starts at the body's opening brace, because the signature before it holds none. If no
      // `provide` method was written, this block is skipped and the text is compared whole.
      std::size_t end = with.find('{', at);
      for (int depth = 0; end < with.size(); ++end) {
        if (with[end] == '{') ++depth;
        // The `&&` counts depth down only at a closing brace. For `{ a { b } c }` the depth goes
        // 1, 2, 1, 0, and the loop stops on the last brace.
        if (with[end] == '}' && --depth == 0) break;
      }
      // With the name at 10 and the closing brace at 50 this erases 42 characters, 10 to 51.
      // Leaving the blank in would put two blanks side by side and break the prefix comparison.
      with.erase(at, end + 2 - at);  // through the brace and its blank
    }
    // rfind with position 0 can match only at the start, so this is a prefix test that does not
    // search the rest of the text.
    EXPECT_EQ(without.rfind(with, 0), 0u) << c.name << ":\n" << with << "\n" << without;
    // substr throws when its start lies past the end. The min gives an empty tail instead if
    // `without` is the shorter text, and the expectation above reports the difference.
    const std::string tail = without.substr(std::min(with.size(), without.size()));
    if (*c.read_impl == '\0') {
      EXPECT_EQ(tail, "") << c.name;
    } else {
      // The tail starts with a blank, because one blank parts it from the last token of the shared
      // prefix.
      EXPECT_EQ(tail.rfind(" # [ allow ( unused_qualifications ) ] # [ automatically_derived ] impl",
                           0),
                0u)
          << c.name << ": " << tail;
      EXPECT_NE(tail.find(c.read_impl), std::string::npos) << c.name << ": " << tail;
      // Matches `faultwise_provide` too, so neither the method nor any forwarding may turn up in
      // the added impl.
      EXPECT_EQ(tail.find("provide"), std::string::npos) << c.name << ": " << tail;
    }
  }
}

// The same roles as for structs, but each is reached through a match arm on the variant's pattern
// instead of through `self`.
TEST(ImplEnum, Shapes) {
  // The attribute stands on the enum itself and gives its one variant a message.
  const std::string generic_plain = with_derive("#[error(\"x\")] enum E<T> { A(T) }");
  const std::string lifetime_only =
      with_derive("enum E<'a, const N: usize> { #[error(\"x\")] A(&'a str) }");
  const std::string no_display = with_derive("enum E { A, B(u8) }");
  const std::string opt_from =
      with_derive("enum E { #[error(\"x\")] A { #[from] source: Option<io::Error> } }");
  // Both roles fall on one field, so the match arm binds it once, under the name `source`.
  const std::string from_is_backtrace =
      with_derive("enum E { #[error(\"x\")] A { #[from] #[backtrace] source: Inner } }");
  // Compare with the next source: this backtrace is found by its type, and the arm forwards to the
  // source before offering its own.
  const std::string typed_backtrace =
      with_derive("enum E { #[error(\"x\")] A { source: Option<Inner>, backtrace: Backtrace } }");
  // Marking the backtrace changes the result: the arm does not bind the source at all, and only
  // the marked field is offered.
  const std::string marked_backtrace = with_derive(
      "enum E { #[error(\"x\")] A { source: Inner, #[backtrace] bt: Option<Backtrace> } }");
  // `B` holds a concrete type, which needs no predicate; the row checks that `Inner :` never
  // appears.
  const std::string transparent =
      with_derive("enum E<T> { #[error(transparent)] A(T), #[error(transparent)] B(Inner) }");
  // `{0}` prints a `T` in both variants. The absent fragment `Display , T` would show a second
  // predicate following the first.
  const std::string shared_bound =
      with_derive("enum E<T> { #[error(\"{0}\")] A(T), #[error(\"b {0}\")] B(T) }");
  // Display needs `T: Display` for `{0}` and puts it after the user's `T: Clone`. The From impl
  // has no such need and keeps `T: Clone` alone.
  const std::string where_kept = with_derive(
      "enum E<T> where T: Clone { #[error(\"{0}\")] A(T), #[error(\"b\")] B(#[from] Inner) }");
  // `{self}` inside Display calls the same impl again. The arm for `A` therefore holds a function
  // that calls itself under `warn(unconditional_recursion)`, which makes the Rust compiler warn;
  // the arm for `B` stays a plain expression.
  const std::string recursion = with_derive("enum E { #[error(\"{self}\")] A, #[error(\"b\")] B }");
  // One function serves all the variants, so its arguments vary with the fields: two and the
  // formatter for `A`, one for `B`, the formatter alone for `C`.
  const std::string fmt_path =
      with_derive("#[error(fmt = self::describe)] enum E { A { x: u8, r#type: u8 }, B(u8), C }");

  check_shapes({
      {"a type parameter alone adds the Self predicate",
       generic_plain.c_str(),
       {"impl < T > :: faultwise :: __private :: Error for E < T > where Self : :: core :: fmt :: Debug + :: core :: fmt :: Display { }",
        ":: core :: fmt :: Display for E < T > { fn fmt"}},
      {"lifetime and const parameters do not",
       lifetime_only.c_str(),
       {"impl < 'a , const N : usize > :: faultwise :: __private :: Error for E < 'a , N > { }"},
       {"Self :"}},
      {"no display anywhere: no Display impl, no methods",
       no_display.c_str(),
       {"impl :: faultwise :: __private :: Error for E { }"},
       {"Display", "match"}},
      {"Option from field in a variant",
       opt_from.c_str(),
       {"E :: A { source : source , .. } => :: core :: option :: Option :: Some ( :: faultwise :: __private :: Source ( source . as_ref ( ) ? ) . as_dyn_error ( ) ) ,",
        ":: core :: convert :: From < io :: Error > for E { fn from ( source : io :: Error ) -> Self { E :: A { source : :: core :: option :: Option :: Some ( source ) , } } }"}},
      {"from field that is the backtrace: forwarded only, no capture",
       from_is_backtrace.c_str(),
       {"E :: A { source : source , .. } => { use :: faultwise :: __private :: FaultwiseProvide as _ ; :: faultwise :: __private :: Source ( source ) . faultwise_provide ( request ) ; }",
        "E :: A { source : source , } }"},
       {"capture", "provide_ref"}},
      {"backtrace by type beside a source: source first, then own",
       typed_backtrace.c_str(),
       {"E :: A { backtrace : backtrace , source : source , .. } => { use :: faultwise :: __private :: FaultwiseProvide as _ ; if let :: core :: option :: Option :: Some ( source ) = source { :: faultwise :: __private :: Source ( source ) . faultwise_provide ( request ) ; } if let :: core :: option :: Option :: Some ( backtrace ) = :: faultwise :: __private :: BacktraceField :: faultwise_backtrace ( backtrace ) { request . provide_ref :: < :: faultwise :: __private :: Backtrace > ( backtrace ) ; } }"}},
      {"marked backtrace beside a source: only its own",
       marked_backtrace.c_str(),
       {"E :: A { bt : backtrace , .. } => { if let :: core :: option :: Option :: Some ( backtrace ) = :: faultwise :: __private :: BacktraceField :: faultwise_backtrace ( backtrace ) { request . provide_ref :: < :: faultwise :: __private :: Backtrace > ( backtrace ) ; } }"},
       {"faultwise_provide"}},
      {"transparent variants: bounds only for the generic one, brace and tuple patterns",
       transparent.c_str(),
       {"where T : :: faultwise :: __private :: Error , Self : :: core :: fmt :: Debug + :: core :: fmt :: Display {",
        "E :: A { 0 : transparent } => :: faultwise :: __private :: Error :: source ( :: faultwise :: __private :: Source ( transparent ) . as_dyn_error ( ) ) ,",
        ":: core :: fmt :: Display for E < T > where T : :: core :: fmt :: Display {",
        "E :: A ( _0 ) => :: core :: fmt :: Display :: fmt ( _0 , __formatter ) ,"},
       {"Inner :"}},
      {"one predicate for a type printed by two variants",
       shared_bound.c_str(),
       {":: core :: fmt :: Display for E < T > where T : :: core :: fmt :: Display { fn fmt ( & self , __formatter : & mut :: core :: fmt :: Formatter ) -> :: core :: fmt :: Result { use :: faultwise :: __private :: AsDisplay as _ ; # [ allow"},
       {"Display , T"}},
      {"own where-clause kept; From repeats it unchanged",
       where_kept.c_str(),
       {"Error for E < T > where T : Clone , Self :",
        ":: core :: fmt :: Display for E < T > where T : Clone , T : :: core :: fmt :: Display {",
        ":: core :: convert :: From < Inner > for E < T > where T : Clone { fn from ( source : Inner ) -> Self { E :: B { 0 : source , } } }"}},
      {"recursion warning kept inside a block arm",
       recursion.c_str(),
       {"E :: A { } => { # [ warn ( unconditional_recursion ) ] fn _fmt ( ) { _fmt ( ) } :: core :: write ! ( __formatter , \"{self}\" ) } , E :: B { } => __formatter . write_str ( \"b\" ) ,"}},
      {"fmt path gets each field's local, then the formatter",
       fmt_path.c_str(),
       {"E :: A { x , r#type } => self :: describe ( x , r#type , __formatter ) , E :: B ( _0 ) => self :: describe ( _0 , __formatter ) , E :: C { } => self :: describe ( __formatter ) ,"}},
  });
}

// ---------------------------------------------------------------------------
// Spans. A pattern is a run of output tokens written `text@KEY`, a group as
// its two delimiters; each KEY names the span the token must carry.

struct FlatToken {
  std::string text;
  Span span;
};

// Turns a token stream into a flat list of spellings with their spans. Invisible groups leave no
// trace of their delimiters, but their contents are kept, so a pattern need not know where such
// groups are.
void flatten_into(const TokenStream& ts, std::vector<FlatToken>& out) {
  // Indexed by the numeric value of Delimiter, so both tables must follow the order of its
  // enumerators: parenthesis, brace, bracket, none. The last entry is never pushed.
  static const char* kOpen[] = {"(", "{", "[", ""};
  static const char* kClose[] = {")", "}", "]", ""};
  for (const Token& t : ts) {
    const auto d = static_cast<int>(t.delimiter);
    if (t.kind == Token::Kind::Open) {
      if (t.delimiter != Delimiter::None) out.push_back({kOpen[d], t.span});
    } else if (t.kind == Token::Kind::Close) {
      if (t.delimiter != Delimiter::None) out.push_back({kClose[d], t.span});
    } else {
      // A stream of one token gives the token's canonical spelling, the same that text() shows.
      // Punctuation is one character per token, so a pattern writes `::` as two words and `->` as
      // `-` and `>`.
      out.push_back({to_text(TokenStream{t}), t.span});
    }
  }
}

// Finds the first run of tokens spelled as `pattern` and checks their spans.
void expect_spans(const Expanded& e, std::string_view pattern,
                  const std::map<std::string, Span>& keys) {
  std::vector<std::pair<std::string, std::string>> want;  // (text, key)
  // Words are parted by exactly one blank; a second blank makes an empty word, which is reported
  // as bad. A pattern split over several string literals therefore needs the blank at the end of
  // each piece.
  for (std::size_t i = 0; i < pattern.size();) {
    std::size_t j = pattern.find(' ', i);
    if (j == std::string_view::npos) j = pattern.size();
    std::string_view word = pattern.substr(i, j - i);
    // Cuts at the last `@`, so `source@F` becomes the text `source` and the key `F`.
    const std::size_t at = word.rfind('@');
    // A missing `@` or an unknown key fails the test at once, so that a mistyped pattern is not
    // taken for a wrong expansion. The keys.at() call below relies on this check.
    if (at == std::string_view::npos || !keys.count(std::string(word.substr(at + 1)))) {
      ADD_FAILURE() << "bad pattern word `" << word << "`";
      return;
    }
    want.emplace_back(std::string(word.substr(0, at)), std::string(word.substr(at + 1)));
    i = j + 1;
  }
  std::vector<FlatToken> flat;
  flatten_into(e.tokens(), flat);
  // Written as a sum, because `flat.size() - want.size()` would wrap around for a pattern longer
  // than the output. Here such a pattern just skips the loop and ends in the failure below.
  for (std::size_t start = 0; start + want.size() <= flat.size(); ++start) {
    bool match = true;
    for (std::size_t k = 0; k < want.size() && match; ++k)
      match = flat[start + k].text == want[k].first;
    // Spelling alone chooses the run, and spans are compared only afterwards. A pattern must thus
    // be long enough that its first occurrence is the intended one; a later run with the right
    // spans is not tried.
    if (!match) continue;
    // Compares the descriptions rather than the spans, so that a failure prints where each of the
    // two points.
    for (std::size_t k = 0; k < want.size(); ++k)
      EXPECT_EQ(e.describe(flat[start + k].span), e.describe(keys.at(want[k].second)))
          << "token " << k << " `" << want[k].first << "` of: " << pattern;
    return;
  }
  // Prints the whole expansion, since the spelling itself did not match anywhere.
  ADD_FAILURE() << "no run of tokens `" << pattern << "` in\n" << e.text();
}

constexpr Span kCs = Span::call_site();

TEST(ExpandSpans, FromImplPointsAtTheMarker) {
  Expanded e(with_derive("struct Wrap { #[from] source: Inner }"));
  // The only `from` in the source is the marker. `F` is its plain span, used for the parameter
  // `source`; `L` has the marker's position but resolves names at the call site, used for the
  // impl's header.
  const Span F = e.span_of("from");
  // The first attribute stays at the call site, the header and the impl's
  // braces point at `#[from]`, the function is the call site's again.
  expect_spans(e,
               ",@C )@C ]@C #@L [@L automatically_derived@L ]@L impl@L :@L :@L core@L :@L :@L convert@L :@L :@L "
               "From@L <@L Inner@I >@L for@L Wrap@N {@L fn@C from@C (@C source@F :@C Inner@I )@C",
               {{"C", kCs},
                {"F", F},
                {"L", F.resolved_at(kCs)},
                {"I", e.span_of("Inner")},
                {"N", e.span_of("Wrap").resolved_at(kCs)}});
  // The end of the same impl: the braces of the initialiser and of the function are the call
  // site's, and the last one, the impl's, is at the marker again.
  expect_spans(e, "source@F ,@C }@C }@C }@L", {{"C", kCs}, {"F", F}, {"L", F.resolved_at(kCs)}});

  // The enum adds the path to the variant. `Io` keeps the user's span unchanged, while the enum's
  // name is resolved at the call site, in the header and in the path alike.
  Expanded v(with_derive("enum Failure { #[error(\"x\")] Io(#[from] Inner) }"));
  expect_spans(v,
               "]@C #@L [@L automatically_derived@L ]@L impl@L :@L :@L core@L :@L :@L convert@L :@L :@L From@L <@L "
               "Inner@I >@L for@L Failure@N {@L fn@C from@C (@C source@F :@C Inner@I )@C -@C >@C Self@C {@C "
               "Failure@N :@C :@C Io@V {@C 0@C :@C source@F ,@C }@C }@C }@L",
               {{"C", kCs},
                {"F", v.span_of("from")},
                {"L", v.span_of("from").resolved_at(kCs)},
                {"I", v.span_of("Inner")},
                {"V", v.span_of("Io")},
                {"N", v.span_of("Failure").resolved_at(kCs)}});
}

TEST(ExpandSpans, TransparentSourceAtTheKeyword) {
  // The call that needs an error type points at the field's type.
  Expanded e(with_derive("#[error(transparent)] struct Wrap(Inner);"));
  // Only `.as_dyn_error()` is at the field's type; the calls around it are at the keyword, and the
  // index `0` is at the call site.
  expect_spans(e,
               "Error@T :@T :@T source@T (@T :@T :@T faultwise@T :@T :@T __private@T :@T :@T Source@T (@T &@T "
               "self@T .@T 0@C )@T .@Y as_dyn_error@Y (@Y )@Y )@T }@C",
               {{"C", kCs},
                {"T", e.span_of("transparent").resolved_at(kCs)},
                {"Y", e.span_of("Inner").resolved_at(kCs)}});
  // The first `for Wrap` has `for` at the call site, unlike the From impl's header, which is at
  // its marker.
  expect_spans(e, "for@C Wrap@N", {{"C", kCs}, {"N", e.span_of("Wrap").resolved_at(kCs)}});
}

TEST(ExpandSpans, SourceAccessAtTheSourceSpanAndItsType) {
  // The view as an error points at the type inside an Option, at the last
  // segment of a path, at what a reference points to.
  Expanded s(with_derive("#[error(\"x\")] struct S { #[source] inner: Option<Inner> }"));
  // The field is called `inner`, so `source` here is the attribute's word. Three places share one
  // expression: the wrapper is at the attribute, the field with its `as_ref()?` at the member, and
  // the view as an error at `Inner`, not at `Option`.
  expect_spans(s,
               "Some@C (@C :@S :@S faultwise@S :@S :@S __private@S :@S :@S Source@S (@S self@S .@S inner@I "
               ".@I as_ref@I (@I )@I ?@I )@S .@Y as_dyn_error@Y (@Y )@Y )@C",
               {{"C", kCs},
                {"S", s.span_of("source").resolved_at(kCs)},
                {"I", s.span_of("inner")},
                {"Y", s.span_of("Inner").resolved_at(kCs)}});

  Expanded e(with_derive("enum E { #[error(\"x\")] A { #[from] cause: io::Inner } }"));
  // With no `#[source]`, the `from` marker takes its place. The argument is the local `source`
  // bound by the arm, at the call site, and the view points at `Inner`, not at `io`.
  expect_spans(e,
               "Some@C (@C :@F :@F faultwise@F :@F :@F __private@F :@F :@F Source@F (@F source@C )@F .@Y "
               "as_dyn_error@Y (@Y )@Y )@C",
               {{"C", kCs},
                {"F", e.span_of("from").resolved_at(kCs)},
                {"Y", e.span_of("Inner").resolved_at(kCs)}});

  Expanded r(with_derive("#[error(\"x\")] struct R { source: &'static Inner }"));
  // The type's span skips `&'static` and lands on `Inner`.
  expect_spans(r, ".@Y as_dyn_error@Y", {{"Y", r.span_of("Inner").resolved_at(kCs)}});
}

TEST(ExpandSpans, ProvideForwardingAtTheSourceMember) {
  // No attribute here, so `source` is the field's own name and serves for both `M` and `S`.
  Expanded s(with_derive("#[error(\"x\")] struct S { source: Inner, backtrace: Backtrace }"));
  // The member keeps its own span; what the template writes there resolves
  // at the call site.
  expect_spans(s,
               ":@M :@M faultwise@M :@M :@M __private@M :@M :@M Source@M (@M &@M self@M .@M source@S )@M .@M "
               "faultwise_provide@M (@M request@C )@M ;@M",
               {{"C", kCs},
                {"M", s.span_of("source").resolved_at(kCs)},
                {"S", s.span_of("source")}});

  Expanded v(
      with_derive("enum E { #[error(\"x\")] A { source: Option<Inner>, backtrace: Backtrace } }"));
  // The Option is unpacked at the member too. Only the matched value `source` and the argument
  // `request` stay at the call site.
  expect_spans(v,
               "if@M let@M :@M :@M core@M :@M :@M option@M :@M :@M Option@M :@M :@M Some@M (@M source@M )@M =@M "
               "source@C {@M :@M :@M faultwise@M :@M :@M __private@M :@M :@M Source@M (@M source@M )@M .@M "
               "faultwise_provide@M (@M request@C )@M ;@M }@M",
               {{"C", kCs}, {"M", v.span_of("source").resolved_at(kCs)}});
}

TEST(ExpandSpans, BacktraceReadAtItsType) {
  // With and without provide, the field is read through BacktraceField
  // wholly at its type, which is what a wrong type is reported at.
  for (const Options options : {Options{}, Options{false}}) {
    // `Trace` is no type the derive knows by name; the `#[backtrace]` mark makes it the backtrace
    // field.
    Expanded s(with_derive("#[error(\"x\")] struct S { #[backtrace] trace: Option<Trace> }"),
               options);
    const Span Y = s.span_of("Trace").resolved_at(kCs);
    // One pattern holds for both settings, since `provide` and the ReadBacktrace impl read the
    // field through the same call.
    expect_spans(s, "faultwise_backtrace@Y (@Y &@Y self@Y .@Y trace@Y )@Y", {{"Y", Y}});

    Expanded v(with_derive("enum E { #[error(\"x\")] A(#[backtrace] &'static Trace) }"), options);
    // The arm passes its local `backtrace`, and the span is that of `Trace` behind the reference.
    expect_spans(v, "faultwise_backtrace@Y (@Y backtrace@Y )@Y",
                 {{"Y", v.span_of("Trace").resolved_at(kCs)}});
  }
  // The conversion's capture too, which a field of another type cannot take.
  Expanded f(with_derive("#[error(\"x\")] struct F { #[from] source: Inner, trace: Backtrace }"));
  // The impl's header has `From` followed by `<`, so `From :: from (` can match only the call that
  // fills the backtrace field.
  expect_spans(f, "From@Y :@Y :@Y from@Y (@Y", {{"Y", f.span_of("Backtrace").resolved_at(kCs)}});
}

}  // namespace
}  // namespace fw
