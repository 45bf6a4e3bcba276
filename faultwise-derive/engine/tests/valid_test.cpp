/*
 * Checks which derive inputs validation accepts and, for the rest, which single error it reports
 * and where. The tests are tables of one-line sources that run() turns into a model, validates and
 * compares with the expected message and location. Many rows break two rules at once, so the
 * tables also fix the order in which rules are tried: container attributes, then a pass over the
 * fields, then the rules for each field and for `#[from]`. Reordering checks in the validator can
 * therefore fail rows even when every rule still works.
 */
#include "derive/valid.h"

#include <gtest/gtest.h>

#include <string>

#include "derive/messages.h"
#include "model_fixture.h"

namespace fw {
namespace {

using testing::Model;

using namespace messages;

// A row that passes validation has a null message, and its `located` is not read. The pointers are
// borrowed, so strings built at run time must outlive the call to run().
struct Case {
  const char* src;               // one line
  const char* message;           // nullptr: validation passes
  const char* located;           // canonical text from the report's start to its end
  const char* anchor = nullptr;  // where the report starts in `src`, when `located` is ambiguous
};

// A type's canonical text, as the report's location prints it.
std::string canonical(const char* src) {
  SourceMap map;
  LexResult lexed = lex(src, map);
  // Canonical text puts spaces around `<`, so this marker cannot equal a real location.
  if (!lexed.ok()) return "<lex error>";
  return to_text(lexed.buffer->stream(0, lexed.buffer->end()));
}

// The ASSERT macros return from this function only, so after a failed row the caller's loop goes
// on to the next one; the trace names the source that failed.
void run(const Case& c) {
  SCOPED_TRACE(c.src);
  Model m(c.src);
  // Must come before validate(), which dereferences the input that a failed model may not have.
  ASSERT_TRUE(m.ok()) << m.failure;
  Status st = validate(*m.input);
  if (c.message == nullptr) {
    EXPECT_TRUE(st.ok()) << st.error().text() << " at " << m.where(st.error());
    return;
  }
  ASSERT_FALSE(st.ok());
  // Validation stops at the first broken rule instead of collecting errors, which is what lets a
  // row with two faults test precedence.
  ASSERT_EQ(st.error().messages.size(), 1u);
  EXPECT_EQ(st.error().text(), c.message);
  EXPECT_EQ(m.where(st.error()), c.located);
  // Both markers of a duplicate pair print as `# [ from ]`, so the text alone cannot show which
  // one was reported. The anchor settles it by position.
  if (c.anchor != nullptr) {
    std::string src = c.src;
    std::size_t at = src.find(c.anchor);
    ASSERT_NE(at, std::string::npos);
    // A second match would make the expected column a guess, so the row itself is rejected.
    ASSERT_EQ(src.find(c.anchor, at + 1), std::string::npos) << "anchor is not unique";
    // Columns count from 1 and find() from 0. In `struct S { #[from] a: A, #[from] b: B }` the
    // anchor `#[from] b` is at offset 25, so the report must start at 1:26. The fixed line number
    // is why sources stay on one line.
    EXPECT_EQ(m.map.describe(st.error().messages.front().start), "1:" + std::to_string(at + 1));
  }
}

TEST(Validate, ContainerAttributes) {
  // Misplaced markers are reported by rank, not by position: the first row writes backtrace,
  // source, from, and `from` is the one named. Conflicting error attributes are ranked too,
  // transparent with a message first, as the row with all three shows. The report points at the
  // message if there is one, otherwise at the fmt attribute, never at `transparent`.
  const Case cases[] = {
      {"#[backtrace] #[source] #[from] struct S;", kFromOffField, "# [ from ]"},
      {"#[backtrace] #[source] struct S;", kSourceOffField, "# [ source ]"},
      {"#[backtrace] enum E {}", kBacktraceOffField, "# [ backtrace ]"},
      {"enum E { #[error(\"a\")] #[from] A }", kFromOffField, "# [ from ]"},
      {"#[error(\"x\")] #[error(transparent)] struct S(A);", kTransparentAndDisplay,
       "# [ error ( \"x\" ) ]"},
      {"#[error(transparent)] #[error(fmt = f)] #[error(\"x\")] enum E {}", kTransparentAndDisplay,
       "# [ error ( \"x\" ) ]"},
      {"enum E { #[error(fmt = f)] #[error(transparent)] A(X) }", kTransparentAndFmt,
       "# [ error ( fmt = f ) ]"},
      // A pair on a struct is reported before the struct's own fmt rule.
      {"#[error(fmt = f)] #[error(transparent)] struct S(A);", kTransparentAndFmt,
       "# [ error ( fmt = f ) ]"},
      {"enum E { #[error(fmt = f)] #[error(\"x\")] A }", kFmtAndDisplay, "# [ error ( \"x\" ) ]"},
      {"#[error(\"x\")] #[error(fmt = f)] enum E { A }", kFmtAndDisplay, "# [ error ( \"x\" ) ]"},
      // Container rules come before field rules.
      {"#[source] struct S(#[from] A, #[from] B);", kSourceOffField, "# [ source ]"},
  };
  for (const Case& c : cases) run(c);
}

TEST(Validate, Struct) {
  // A transparent struct forwards to exactly one field, which may carry `#[from]` but not
  // `#[source]`, even with both present. A field of type `&'static Location<'static>` is left out
  // of the count; `&'a Location<'a>` is not, so that struct has two fields and fails. The fmt rule
  // is tried before the field rules, hence no duplicate-from error for `a::b`.
  const Case cases[] = {
      {"#[error(transparent)] struct S;", kTransparentNeedsOneField, "# [ error ( transparent ) ]"},
      {"#[error(transparent)] struct S {}", kTransparentNeedsOneField,
       "# [ error ( transparent ) ]"},
      {"#[error(transparent)] struct S(A, B);", kTransparentNeedsOneField,
       "# [ error ( transparent ) ]"},
      {"#[error(transparent)] struct S(#[source] A);", kTransparentStructSource, "# [ source ]"},
      {"#[error(transparent)] struct S(#[from] #[source] A);", kTransparentStructSource,
       "# [ source ]"},
      {"#[error(transparent)] struct S(#[from] A);", nullptr, ""},
      {"#[error(transparent)] struct S { inner: A }", nullptr, ""},
      // A location field may stand beside the forwarded field, not a second one.
      {"#[error(transparent)] struct S(#[from] A, &'static Location<'static>);", nullptr, ""},
      {"#[error(transparent)] struct S(&'static Location<'static>, #[source] A);",
       kTransparentStructSource, "# [ source ]"},
      {"#[error(transparent)] struct S(A, &'a Location<'a>);", kTransparentNeedsOneField,
       "# [ error ( transparent ) ]"},
      {"#[error(fmt = f)] struct S;", kFmtOnStruct, "# [ error ( fmt = f ) ]"},
      {"#[error(fmt = a::b)] struct S(#[from] A, #[from] B);", kFmtOnStruct,
       "# [ error ( fmt = a :: b ) ]"},
      {"#[error(\"x\")] struct S;", nullptr, ""},
      {"struct S(A);", nullptr, ""},
  };
  for (const Case& c : cases) run(c);
}

TEST(Validate, Enum) {
  // One variant with its own message or fmt obliges the others to have an error attribute;
  // transparent alone creates no such duty, and an attribute on the enum covers all variants. A
  // missing display is located at the whole variant, its other attributes included. The
  // transparent field count is also located at the variant, unlike on a struct, where the
  // attribute alone is marked; when `transparent` is inherited from the enum, the variant has no
  // attribute to show.
  const Case cases[] = {
      {"enum E { #[error(\"a\")] A, B }", kMissingDisplay, "B"},
      {"enum E { #[error(\"a\")] A, #[allow(unused)] B(i32) }", kMissingDisplay,
       "# [ allow ( unused ) ] B ( i32 )"},
      {"enum E { B { x: i32 }, #[error(fmt = f)] A }", kMissingDisplay, "B { x : i32 }"},
      {"enum E { #[error(transparent)] A(X), #[error(transparent)] B(Y), C }", nullptr, ""},
      {"#[error(transparent)] enum E { A(X), B(Y) }", nullptr, ""},
      {"enum E { A, B }", nullptr, ""},
      {"enum E {}", nullptr, ""},
      {"enum E { #[error(transparent)] A(X), B }", nullptr, ""},
      {"#[error(\"e\")] enum E { A, B(i32) }", nullptr, ""},
      {"#[error(fmt = f)] enum E { A }", nullptr, ""},
      {"enum E { #[error(fmt = f)] A, #[error(\"b\")] B }", nullptr, ""},
      // A variant's own rules come before the missing display.
      {"enum E { #[error(\"a\")] A, B(#[from] X, #[from] Y) }", kDuplicateFrom, "# [ from ]",
       "#[from] Y"},
      {"enum E { #[error(\"a\")] A, #[source] B }", kSourceOffField, "# [ source ]"},
      // Variants in declaration order.
      {"enum E { #[error(\"a\")] A, B, C(#[from] X, #[from] Y) }", kMissingDisplay, "B"},
      {"enum E { #[error(transparent)] A }", kTransparentNeedsOneField,
       "# [ error ( transparent ) ] A"},
      {"enum E { #[error(transparent)] A(X, Y) }", kTransparentNeedsOneField,
       "# [ error ( transparent ) ] A ( X , Y )"},
      {"enum E { #[error(transparent)] A {} }", kTransparentNeedsOneField,
       "# [ error ( transparent ) ] A { }"},
      {"#[error(transparent)] enum E { A(X, Y) }", kTransparentNeedsOneField, "A ( X , Y )"},
      {"enum E { #[error(transparent)] A(#[source] X) }", kTransparentVariantSource,
       "# [ source ]"},
      {"enum E { #[error(transparent)] A(#[from] X) }", nullptr, ""},
      {"enum E { #[error(transparent)] A { at: &'static Location<'static>, e: X } }", nullptr, ""},
      {"enum E { #[error(transparent)] A(&'static Location<'static>, &'static Location<'static>) }",
       kTransparentNeedsOneField,
       "# [ error ( transparent ) ] A ( & 'static Location < 'static >, & 'static Location < 'static > )"},
  };
  for (const Case& c : cases) run(c);
}

TEST(Validate, FieldAttributes) {
  // Duplicates and `transparent` are found in one walk over all fields, and a message or fmt on a
  // field only afterwards, so a later field's `transparent` wins over an earlier field's "y". A
  // duplicate is reported at its second occurrence, and the earliest one met wins: with backtrace
  // on A and C and from on B and D, the walk reaches C first.
  const Case cases[] = {
      {"#[error(\"x\")] struct S { #[error(\"y\")] a: A }", kDisplayOnField,
       "# [ error ( \"y\" ) ]"},
      {"#[error(\"x\")] struct S { a: A, #[error(fmt = f)] b: B }", kDisplayOnField,
       "# [ error ( fmt = f ) ]"},
      {"enum E { A(#[error(\"y\")] X) }", kDisplayOnField, "# [ error ( \"y\" ) ]"},
      // The pass over the fields comes before each field's own rules.
      {"struct S(#[error(\"y\")] A, #[error(transparent)] B);", kTransparentOnField,
       "# [ error ( transparent ) ]"},
      {"struct S(#[error(transparent)] #[error(\"y\")] A);", kTransparentOnField,
       "# [ error ( transparent ) ]"},
      {"struct S { #[error(\"y\")] a: A, #[from] b: B, #[from] c: C }", kDuplicateFrom,
       "# [ from ]", "#[from] c"},
      // Within the pass, a field's markers in their order, fields in theirs.
      {"struct S(#[from] A, #[error(transparent)] #[from] B);", kDuplicateFrom, "# [ from ]",
       "#[from] B"},
      {"struct S(#[error(transparent)] A, #[from] B, #[from] C);", kTransparentOnField,
       "# [ error ( transparent ) ]"},
      {"struct S(#[from] A, #[source] #[from] B, #[source] C);", kDuplicateFrom, "# [ from ]",
       "#[from] B"},
      {"struct S { #[from] a: A, #[from] b: B }", kDuplicateFrom, "# [ from ]", "#[from] b"},
      {"struct S { #[source] a: A, #[source] b: B }", kDuplicateSource, "# [ source ]",
       "#[source] b"},
      {"struct S { #[backtrace] a: A, #[backtrace] b: B }", kDuplicateBacktrace, "# [ backtrace ]",
       "#[backtrace] b"},
      {"struct S(#[backtrace] A, #[from] B, #[backtrace] C, #[from] D);", kDuplicateBacktrace,
       "# [ backtrace ]", "#[backtrace] C"},
      // Duplicates in the pass before the rules after it.
      {"struct S { #[from] a: A, #[source] b: B, #[source] c: C }", kDuplicateSource,
       "# [ source ]", "#[source] c"},
  };
  for (const Case& c : cases) run(c);
}

TEST(Validate, FromField) {
  // The `#[from]` field must be the source, so a `#[source]` marker elsewhere is an error in
  // either order; a field merely named `source` counts as one field too many instead. A and a
  // marked backtrace B make two fields and pass, and adding C makes three and fails. A backtrace
  // marker on the `#[from]` field itself makes no room for a second field. `Option<Backtrace>` is
  // not recognised by type.
  const Case cases[] = {
      {"struct S { #[from] a: A, #[source] b: B }", kFromNotOnSource, "# [ from ]"},
      {"struct S { #[source] a: A, #[from] b: B }", kFromNotOnSource, "# [ from ]"},
      {"struct S { #[source] #[from] a: A }", nullptr, ""},
      {"struct S { source: A, #[from] b: B }", kFromWithOtherFields, "# [ from ]"},
      // Field counts: one plus a distinct backtrace, by marker or by type.
      {"struct S(#[from] A);", nullptr, ""},
      {"struct S(#[from] A, B);", kFromWithOtherFields, "# [ from ]"},
      {"struct S(#[from] A, #[backtrace] B);", nullptr, ""},
      {"struct S(#[backtrace] B, #[from] A);", nullptr, ""},
      {"struct S(#[from] A, Backtrace);", nullptr, ""},
      {"struct S(#[from] A, std::backtrace::Backtrace);", nullptr, ""},
      {"struct S(#[from] Backtrace, B);", nullptr, ""},
      {"struct S(#[from] A, Option<Backtrace>);", kFromWithOtherFields, "# [ from ]"},
      {"struct S(#[from] A, #[backtrace] B, C);", kFromWithOtherFields, "# [ from ]"},
      {"struct S(#[from] A, Backtrace, Backtrace);", kFromWithOtherFields, "# [ from ]"},
      {"struct S { #[from] a: A, #[backtrace] b: B, c: Backtrace }", kFromWithOtherFields,
       "# [ from ]"},
      {"struct S(#[from] #[backtrace] A);", nullptr, ""},
      {"struct S(#[from] #[backtrace] A, B);", kFromWithOtherFields, "# [ from ]"},
      {"struct S(#[from] #[backtrace] A, Backtrace);", kFromWithOtherFields, "# [ from ]"},
      {"enum E { A(#[from] X, Y) }", kFromWithOtherFields, "# [ from ]"},
      // The rules after the pass in their order.
      {"struct S(#[from] A, #[source] B, C);", kFromNotOnSource, "# [ from ]"},
      {"struct S<'a>(#[from] &'a str, B);", kFromWithOtherFields, "# [ from ]"},
  };
  for (const Case& c : cases) run(c);
}

TEST(Validate, LocationFieldBesideFrom) {
  // Beside `#[from]`, one `&'static Location<'static>` is allowed on top of the backtrace, so
  // three fields can pass. Other types that name Location with a lifetime are reported at the
  // type, not at the marker. The anchor of the duplicate row ends in `)` because that is what sets
  // the second, otherwise identical field apart from the first.
  const Case cases[] = {
      {"struct S(#[from] A, &'static Location<'static>);", nullptr, ""},
      {"struct S(&'static core::panic::Location<'static>, #[from] A, Backtrace);", nullptr, ""},
      {"struct S { #[from] a: A, #[backtrace] b: B, at: &'static Location<'static> }", nullptr, ""},
      {"enum E { A(#[from] X, &'static Location<'static>) }", nullptr, ""},
      // Still no other field, and the message is the one without a location.
      {"struct S(#[from] A, &'static Location<'static>, B);", kFromWithOtherFields, "# [ from ]"},
      {"struct S(#[from] #[backtrace] A, &'static Location<'static>, Backtrace);",
       kFromWithOtherFields, "# [ from ]"},
      // One location, of the one type.
      {"struct S(#[from] A, &'static Location<'static>, &'static Location<'static>);",
       kDuplicateLocation, "& 'static Location < 'static >", "&'static Location<'static>)"},
      {"struct S<'a>(#[from] A, &'a Location<'a>);", kLocationType, "& 'a Location < 'a >"},
      {"struct S(#[from] A, Location<'static>);", kLocationType, "Location < 'static >"},
      {"struct S(#[from] A, &'static Location<'static>, &Location<'static>);", kLocationType,
       "& Location < 'static >"},
      // A user's own `Location` is an ordinary field.
      {"struct S(#[from] A, Location);", kFromWithOtherFields, "# [ from ]"},
      // Without a conversion, a field of any of these types is an ordinary one.
      {"struct S<'a>(&'static Location<'static>, &'static Location<'static>, &'a Location<'a>);",
       nullptr, ""},
  };
  for (const Case& c : cases) run(c);
}

TEST(Validate, SourceLifetime) {
  // A reference is judged by its own lifetime, and a path by its generic arguments, at any depth:
  // `Box<Vec<&'a str>>` fails two levels down. `'_` counts as not static, and one `'static`
  // argument does not excuse another lifetime beside it.
  const char* const rejected[] = {
      "&'a str",           "&'_ str",          "&'a mut T",
      "Cow<'a, str>",      "Option<&'a T>",    "std::borrow::Cow<'a, str>",
      "Box<Vec<&'a str>>", "Foo<'static, 'a>", "Foo<T, Bar<'_>>",
  };
  for (const char* ty : rejected) {
    // The report must cover the field's whole type, not just the offending lifetime: for
    // `Option<&'a T>` it is `Option < & 'a T >`.
    std::string located = canonical(ty);
    // The temporary string lives until the end of this full expression, so the pointer in the Case
    // stays valid while run() uses it.
    run({(std::string("struct S<'a> { #[source] a: ") + ty + " }").c_str(),
         kNonStaticSourceLifetime, located.c_str()});
  }
  // These mark where the search stops. An elided lifetime passes, unlike `'_`. Tuples, arrays,
  // pointers, functions and trait objects are not entered, nor is what a `'static` reference
  // points to, an associated type binding, or the arguments of a path segment before the last.
  const char* const accepted[] = {
      "&'static str",
      "&str",
      "&mut T",
      "Cow<'static, str>",
      "(&'a str,)",
      "Box<dyn Error + 'a>",
      "[&'a str; 1]",
      "&'static Cow<'a, str>",
      "Foo<'a>::Bar",
      "Foo<N = &'a T>",
      "*const &'a T",
      "fn(&'a str)",
      "Vec<&'static str>",
      "Box<dyn Error + Send + 'static>",
  };
  for (const char* ty : accepted) {
    run({(std::string("struct S<'a> { #[source] a: ") + ty + " }").c_str(), nullptr, ""});
  }
}

TEST(Validate, LifetimeRuleTestsTheMarkedField) {
  // The rule looks at one field, so others may borrow freely, as `b: &'a str` does beside a marked
  // source. It applies to enum variants as it does to structs.
  const Case cases[] = {
      // Tested on the from field when no field is marked `#[source]`.
      {"struct S<'a>(#[from] &'a str);", kNonStaticSourceLifetime, "& 'a str"},
      {"struct S<'a> { #[source] #[from] a: Cow<'a, str> }", kNonStaticSourceLifetime,
       "Cow < 'a , str >"},
      {"struct S<'a> { #[source] a: A, b: &'a str }", nullptr, ""},
      // A source found by name alone is not tested.
      {"struct S<'a> { source: &'a str }", nullptr, ""},
      {"enum E<'a> { #[error(\"x\")] A(#[source] &'a str) }", kNonStaticSourceLifetime, "& 'a str"},
  };
  for (const Case& c : cases) run(c);
}

}  // namespace
}  // namespace fw
