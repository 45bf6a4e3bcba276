/*
 * Checks which field of a struct or variant takes each error role (from, source, backtrace,
 * location, transparent), and what an enum gathers from its variants. The tables build a Model
 * from one line of source, stop if it did not parse, then run the queries on its field lists.
 * Answers are pointers into those lists, so a Model must outlive the comparison, and tables turn
 * the pointers into index text. The RolePlan tests then check that the combined plan agrees with
 * the single queries and makes the right provide and forwarding choices.
 */
#include "derive/prop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model_fixture.h"

namespace fw {
namespace {

using testing::Model;

// The position of a role's field in its list, or "-" for none.
std::string position(const Vec<Field>& fields, const Field* f) {
  // Null must be handled first, since subtracting a null pointer from the list's start is
  // undefined.
  if (f == nullptr) return "-";
  // Pointer subtraction gives the index, so `f` must point into this very list and not at a copy:
  // the second field gives "1".
  return std::to_string(f - fields.data());
}

// One row: a whole struct item and the expected index text for each role. `position` returns a
// std::string, so these C strings are compared by content.
struct RoleCase {
  const char* src;
  const char* from;
  const char* source;
  const char* backtrace;
  // "-" also when the backtrace field is the converting one: `struct S(#[from] Backtrace);` has
  // backtrace "0" but distinct "-".
  const char* distinct;
};

// Runs the field queries over one struct per row. In `{ source: A, #[from] b: B }` the marker on
// field 1 beats the name on field 0, so both from and source are "1".
TEST(FieldRoles, StructTable) {
  const RoleCase cases[] = {
      // The two markers are tested together: whichever field comes first.
      {"struct S { #[from] a: A, #[source] b: B }", "0", "0", "-", "-"},
      {"struct S { #[source] a: A, #[from] b: B }", "1", "0", "-", "-"},
      {"struct S { #[from] a: A, #[from] b: B }", "0", "0", "-", "-"},
      // A marked field beats one named `source`, in either order.
      {"struct S { source: A, #[source] b: B }", "-", "1", "-", "-"},
      {"struct S { source: A, #[from] b: B }", "1", "1", "-", "-"},
      {"struct S { #[from] b: B, source: A }", "0", "0", "-", "-"},
      {"struct S { a: A, source: B }", "-", "1", "-", "-"},
      // By name only as written.
      {"struct S { r#source: A }", "-", "-", "-", "-"},
      {"struct S { r#source: A, source: B }", "-", "1", "-", "-"},
      {"struct S { Source: A, sources: B }", "-", "-", "-", "-"},
      {"struct S(A, B);", "-", "-", "-", "-"},
      {"struct S(A, #[source] B);", "-", "1", "-", "-"},
      {"struct S;", "-", "-", "-", "-"},
      {"struct S {}", "-", "-", "-", "-"},
      // Backtrace: the marker first, then the type.
      {"struct S { a: Backtrace, #[backtrace] b: String }", "-", "-", "1", "1"},
      {"struct S { a: String, b: Backtrace, c: Backtrace }", "-", "-", "1", "1"},
      {"struct S { a: Option<Backtrace>, b: &Backtrace }", "-", "-", "-", "-"},
      // One field converting and holding the backtrace is not distinct.
      {"struct S(#[from] Backtrace);", "0", "0", "0", "-"},
      {"struct S(#[from] #[backtrace] A);", "0", "0", "0", "-"},
      {"struct S(#[backtrace] #[from] A);", "0", "0", "0", "-"},
      {"struct S(#[from] A, Backtrace);", "0", "0", "1", "1"},
      {"struct S { #[from] a: A, #[backtrace] b: B }", "0", "0", "1", "1"},
  };
  for (const RoleCase& c : cases) {
    // Adds the row's source to a failure message, since the expectations below are the same lines
    // for each row.
    SCOPED_TRACE(c.src);
    Model m(c.src);
    // A failed ASSERT returns from the whole test, so rows after one that does not parse are not
    // run. It has to come before `as_struct`, which needs a parsed item.
    ASSERT_TRUE(m.ok()) << m.failure;
    const Struct& s = m.as_struct();
    EXPECT_EQ(position(s.fields, from_field(s.fields)), c.from);
    EXPECT_EQ(position(s.fields, source_field(s.fields)), c.source);
    EXPECT_EQ(position(s.fields, backtrace_field(s.fields)), c.backtrace);
    // This overload finds the from and backtrace fields in the list itself; the one taking two
    // pointers is tested further down.
    EXPECT_EQ(position(s.fields, distinct_backtrace_field(s.fields)), c.distinct);
  }
}

// Each variant is queried with its own list, so a role in A must not show up in B or C. Results
// are compared by address: an equal field elsewhere would not pass.
TEST(FieldRoles, VariantAnswersConcernItsOwnFields) {
  Model m("enum E { A(#[from] X, Backtrace), B { source: Y }, C(Z) }");
  ASSERT_TRUE(m.ok()) << m.failure;
  const Enum& e = m.as_enum();
  const Variant& a = e.variants[0];
  const Variant& b = e.variants[1];
  const Variant& c = e.variants[2];
  EXPECT_EQ(from_field(a.fields), &a.fields[0]);
  EXPECT_EQ(source_field(a.fields), &a.fields[0]);
  EXPECT_EQ(backtrace_field(a.fields), &a.fields[1]);
  EXPECT_EQ(distinct_backtrace_field(a.fields), &a.fields[1]);
  EXPECT_EQ(from_field(b.fields), nullptr);
  EXPECT_EQ(source_field(b.fields), &b.fields[0]);
  EXPECT_EQ(backtrace_field(b.fields), nullptr);
  EXPECT_EQ(distinct_backtrace_field(b.fields), nullptr);
  // C's single field has neither a marker nor a name, and being alone does not make it a source.
  EXPECT_EQ(source_field(c.fields), nullptr);
}

TEST(FieldRoles, DistinctBacktraceWithoutBacktraceIsNone) {
  Model m("struct S(#[from] A);");
  ASSERT_TRUE(m.ok()) << m.failure;
  // The backtrace field is the first argument and the from field the second. With no backtrace
  // there is nothing to return, whatever the from field is.
  EXPECT_EQ(distinct_backtrace_field(nullptr, &m.as_struct().fields[0]), nullptr);
  // With no from field there is nothing to coincide with, so the backtrace field comes back
  // unchanged.
  EXPECT_EQ(distinct_backtrace_field(&m.as_struct().fields[0], nullptr), &m.as_struct().fields[0]);
}

// The last path segment decides: it must be written `Backtrace`, not raw, and carry no arguments.
// `crate::Backtrace` passes, while `Backtrace::Inner` ends in another name and `Backtrace<T>` has
// an argument.
TEST(FieldRoles, TypeIsBacktrace) {
  const std::pair<const char*, bool> cases[] = {
      {"Backtrace", true},
      {"std::backtrace::Backtrace", true},
      {"::std::backtrace::Backtrace", true},
      {"crate::Backtrace", true},
      {"<T as Trait>::Backtrace", true},  // the qualified self is not examined
      {"r#Backtrace", false},
      {"backtrace", false},
      {"Backtrace<T>", false},
      {"Backtrace::<T>", false},
      {"Backtrace()", false},
      {"Option<Backtrace>", false},
      {"Backtrace::Inner", false},
      {"&Backtrace", false},
      {"&'static Backtrace", false},
      {"(Backtrace)", false},
      {"(Backtrace,)", false},
      {"[Backtrace; 1]", false},
      {"Box<Backtrace>", false},
      // A macro fragment is looked through, however deeply wrapped.
      {"⟦ std::backtrace::Backtrace ⟧", true},
      {"⟦ ⟦ Backtrace ⟧ ⟧", true},
      {"Option<⟦ Backtrace ⟧>", false},
  };
  for (const auto& [ty, expected] : cases) {
    SCOPED_TRACE(ty);
    // The type is spliced in as the type of a lone field, so `fields[0]` below is the one under
    // test.
    Model m(std::string("struct S { f: ") + ty + " }");
    ASSERT_TRUE(m.ok()) << m.failure;
    const Field& f = m.as_struct().fields[0];
    // The field carries no marker, so the field query must give the same answer as the type query
    // on the next line.
    EXPECT_EQ(is_backtrace(f), expected);
    EXPECT_EQ(type_is_backtrace(*f.ty), expected);
  }
}

// The span falls back in steps: the `source` marker, the `from` marker, the field's name, and for
// an unnamed field the call site.
TEST(FieldRoles, SourceSpan) {
  // The marker's name: `#[source]` ahead of `#[from]` whatever the order.
  const std::pair<const char*, const char*> cases[] = {
      {"struct S { #[source] #[from] a: A }", "source"},
      {"struct S { #[from] #[source] a: A }", "source"},
      {"struct S { #[from] a: A }", "from"},
      {"struct S { source: A }", "source"},
      {"struct S { r#source: A }", "source"},
      {"struct S { a: A }", "a"},
  };
  for (const auto& [src, expected] : cases) {
    SCOPED_TRACE(src);
    Model m(src);
    ASSERT_TRUE(m.ok()) << m.failure;
    const Field& f = m.as_struct().fields[0];
    EXPECT_EQ(m.token_text(source_span(f)), expected);
    // The call site is the answer for a field with no token to point at; each row here has a
    // marker or a name.
    EXPECT_NE(source_span(f), Span::call_site());
  }
  // Distinguish the name of the marker from the field named `source`.
  Model m("struct S { #[source] source: A }");
  // Marker and field name read the same here, so comparing token text could not tell them apart;
  // the spans are compared instead.
  ASSERT_TRUE(m.ok()) << m.failure;
  const Field& f = m.as_struct().fields[0];
  EXPECT_EQ(source_span(f), f.attrs.source->span);
  EXPECT_NE(source_span(f), f.member.span());

  // An unmarked tuple field has neither a marker nor a name to point at, which leaves the call
  // site.
  Model tuple("struct S(A);");
  ASSERT_TRUE(tuple.ok()) << tuple.failure;
  EXPECT_EQ(source_span(tuple.as_struct().fields[0]), Span::call_site());
}

// The plan's `provide` decisions, for a struct and for a variant of the same
// fields: "-" no provide, else what is asked ("source", "own", or both).
struct ProvideCase {
  // The field list with its own braces or parentheses, so that the same text can follow both a
  // struct name and a variant name.
  const char* fields;
  const char* as_struct;
  const char* as_variant;
};

// Turns a plan into the table's notation. A plan with a backtrace but neither flag set gives an
// empty string, which matches no row and so fails.
std::string provide_text(const RolePlan& plan) {
  if (plan.backtrace == nullptr) return "-";
  std::string out;
  if (plan.provide_source) out += "source";
  // The separator is needed only after "source": both flags give "source+own", the second alone
  // gives "own".
  if (plan.provide_own_backtrace) out += out.empty() ? "own" : "+own";
  return out;
}

// Struct and variant answers differ in one row, the marked backtrace beside a source: the struct
// asks both fields, the variant only its own backtrace.
TEST(RolePlan, ProvideDecisionsForStructsAndVariants) {
  const ProvideCase cases[] = {
      {"{ source: A }", "-", "-"},
      {"{ backtrace: Backtrace }", "own", "own"},
      {"{ source: A, backtrace: Backtrace }", "source+own", "source+own"},
      // A marked backtrace beside a source: only structs forward.
      {"{ source: A, #[backtrace] b: Backtrace }", "source+own", "own"},
      // One field in both roles is asked once, as the source, when marked.
      {"{ #[source] #[backtrace] a: A }", "source", "source"},
      // Found by its type and the source too: asked once, as the source
      // (an arm that bound the field twice would not compile).
      {"(#[from] Backtrace)", "source", "source"},
      {"{ source: Backtrace }", "source", "source"},
  };
  for (const ProvideCase& c : cases) {
    SCOPED_TRACE(c.fields);
    // A tuple struct ends in a semicolon, a braced one does not, and a variant takes none in
    // either form.
    const std::string tail = c.fields[0] == '(' ? ";" : "";
    Model st(std::string("struct S ") + c.fields + tail);
    Model en(std::string("enum E { V ") + c.fields + " }");
    ASSERT_TRUE(st.ok()) << st.failure;
    ASSERT_TRUE(en.ok()) << en.failure;
    EXPECT_EQ(provide_text(RolePlan::of(st.as_struct())), c.as_struct);
    EXPECT_EQ(provide_text(RolePlan::of(en.as_enum().variants[0])), c.as_variant);
  }
}

// Field 0 is both from and source, field 1 the backtrace and field 2 the location, so a plan that
// mixed up two roles would point at the wrong index.
TEST(RolePlan, RolesAreThoseOfTheQueries) {
  Model m("struct S(#[from] A, Backtrace, &'static Location<'static>);");
  ASSERT_TRUE(m.ok()) << m.failure;
  const Vec<Field>& f = m.as_struct().fields;
  const RolePlan plan = RolePlan::of(m.as_struct());
  EXPECT_EQ(plan.from, from_field(f));
  EXPECT_EQ(plan.source, source_field(f));
  EXPECT_EQ(plan.backtrace, backtrace_field(f));
  EXPECT_EQ(plan.captured_backtrace, &f[1]);
  EXPECT_EQ(plan.location, &f[2]);
  EXPECT_EQ(plan.transparent, nullptr);  // not asked for

  // The single field converts and is the backtrace at once, so it is not one to capture
  // separately, and `captured_backtrace` is null although a backtrace field exists.
  Model plain("struct S(#[from] Backtrace);");
  ASSERT_TRUE(plain.ok()) << plain.failure;
  const RolePlan none = RolePlan::of(plain.as_struct());
  EXPECT_EQ(none.captured_backtrace, nullptr);
  EXPECT_EQ(none.location, nullptr);
}

// Forwarding needs one field left once location fields are set aside, or a field that stands
// alone, even a location. `(A, B)` leaves two and a pair of locations leaves none, so both give
// "-".
TEST(RolePlan, TransparentForwardsToTheFieldBesideALocation) {
  const std::pair<const char*, const char*> cases[] = {
      {"(A)", "0"},
      {"(&'static Location<'static>)", "0"},
      {"(A, &'static Location<'static>)", "0"},
      {"(&'static Location<'static>, #[from] A)", "1"},
      {"(A, B)", "-"},
      {"(A, &'static Location<'static>, B)", "-"},
      {"(&'static Location<'static>, &'static Location<'static>)", "-"},
      // A marker gives the field another role: it is no location field.
      {"(#[source] &'static Location<'static>, A)", "-"},
      {"(A, &'a Location<'a>)", "-"},
      {"()", "-"},
  };
  for (const auto& [fields, expected] : cases) {
    SCOPED_TRACE(fields);
    Model m(std::string("#[error(transparent)] struct S") + fields + ";");
    // Rows expecting "-" must parse as well: having no field to forward to shows up as a null
    // `transparent` in the plan, not as a failed Model.
    ASSERT_TRUE(m.ok()) << m.failure;
    const Struct& s = m.as_struct();
    EXPECT_EQ(position(s.fields, RolePlan::of(s).transparent), expected);
  }
}

// The exact form is one shared `'static` reference to a path ending in `Location<'static>`.
// Resembling is looser: the reference may be missing, mutable or of another lifetime, but
// `Location` must have exactly one argument, a lifetime.
TEST(FieldRoles, TypeIsLocation) {
  // The type as written: a location, almost one, or neither.
  struct LocationCase {
    const char* ty;
    bool is_location;
    // True in each row where `is_location` is true, so the near misses are the rows with false,
    // true.
    bool resembles;
  };
  const LocationCase cases[] = {
      {"&'static Location<'static>", true, true},
      {"&'static core::panic::Location<'static>", true, true},
      {"&'static ::std::panic::Location<'static>", true, true},
      {"⟦ &'static ⟦ Location<'static> ⟧ ⟧", true, true},
      // Almost: another lifetime, by value, a mutable reference.
      {"&'a Location<'a>", false, true},
      {"&'static Location<'a>", false, true},
      {"&Location<'static>", false, true},
      {"&'static mut Location<'static>", false, true},
      {"Location<'static>", false, true},
      {"Location<'_>", false, true},
      // Neither: a user's own `Location`, or something else around it.
      {"Location", false, false},
      {"&'static Location", false, false},
      {"&'static Location<T>", false, false},
      {"&'static Location<'static, 'static>", false, false},
      {"&'static r#Location<'static>", false, false},
      {"&'static Location<'static>::Inner", false, false},
      {"Option<&'static Location<'static>>", false, false},
      {"&'static (Location<'static>)", false, false},
      {"&&'static Location<'static>", false, false},  // one reference is looked through
  };
  for (const LocationCase& c : cases) {
    SCOPED_TRACE(c.ty);
    // The struct declares `'a` for the rows that name that lifetime.
    Model m(std::string("struct S<'a> { f: ") + c.ty + " }");
    ASSERT_TRUE(m.ok()) << m.failure;
    const Field& f = m.as_struct().fields[0];
    EXPECT_EQ(type_is_location(*f.ty), c.is_location);
    EXPECT_EQ(is_location(f), c.is_location);
    EXPECT_EQ(type_resembles_location(*f.ty), c.resembles);
  }
}

// One row: a whole enum and the three answers expected for the enum as a unit.
struct EnumCase {
  const char* src;
  bool has_source;
  bool has_backtrace;
  bool has_display;
};

// One variant with a source or backtrace is enough for the enum to have it. For display, one
// variant with its own message or `fmt` is enough, while transparent ones count only if no variant
// lacks a setting: `A(X)` transparent beside a bare `B` gives false. An empty enum has a display,
// as no variant lacks one.
TEST(EnumRoles, Table) {
  const EnumCase cases[] = {
      {"enum E {}", false, false, true},
      {"enum E { A, B }", false, false, false},
      {"enum E { A, B(#[source] X) }", true, false, false},
      {"enum E { A { source: X } }", true, false, false},
      {"enum E { A { r#source: X } }", false, false, false},
      {"enum E { A(X) }", false, false, false},
      {"enum E { A(#[from] X) }", true, false, false},
      {"enum E { A(Backtrace) }", false, true, false},
      {"enum E { A(Option<Backtrace>) }", false, false, false},
      {"enum E { A, B(#[backtrace] String) }", false, true, false},
      {"enum E { A(#[from] Backtrace) }", true, true, false},
      // Transparent variants are a source, and give a display only when all are.
      {"enum E { #[error(transparent)] A(X), #[error(transparent)] B(Y) }", true, false, true},
      {"enum E { #[error(transparent)] A(X), B }", true, false, false},
      {"enum E { #[error(transparent)] A(X), #[error(\"b\")] B }", true, false, true},
      {"enum E { #[error(transparent)] A(X), #[error(fmt = f)] B }", true, false, true},
      {"enum E { A, #[error(\"b\")] B }", false, false, true},
      {"enum E { A, #[error(fmt = f)] B }", false, false, true},
      // The enum's own settings.
      {"#[error(\"e\")] enum E { A }", false, false, true},
      {"#[error(\"e\")] enum E {}", false, false, true},
      {"#[error(transparent)] enum E { A(X) }", true, false, true},
      {"#[error(fmt = f)] enum E { A }", false, false, true},
  };
  for (const EnumCase& c : cases) {
    SCOPED_TRACE(c.src);
    Model m(c.src);
    ASSERT_TRUE(m.ok()) << m.failure;
    const Enum& e = m.as_enum();
    // An enum-level `transparent` counts here too: `#[error(transparent)] enum E { A(X) }` has a
    // source although `A` itself carries no marker.
    EXPECT_EQ(has_source(e), c.has_source);
    EXPECT_EQ(has_backtrace(e), c.has_backtrace);
    EXPECT_EQ(has_display(e), c.has_display);
  }
}

}  // namespace
}  // namespace fw
