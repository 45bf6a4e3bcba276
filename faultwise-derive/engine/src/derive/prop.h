// Field roles: which field of a struct or variant (given its fields) is the
// source, the conversion (`#[from]`) field and the backtrace, and the
// questions the enum generator asks about all variants at once. Pure
// functions of the model; `RolePlan` decides all roles of one field list
// once, and is what the generators read.
#pragma once

#include "derive/ast.h"
#include "tokens/vec.h"

namespace fw {

const Field* from_field(const Vec<Field>& fields);
const Field* source_field(const Vec<Field>& fields);
const Field* backtrace_field(const Vec<Field>& fields);
// The backtrace field unless the conversion field is that same field.
const Field* distinct_backtrace_field(const Field* backtrace_field, const Field* from_field);
const Field* distinct_backtrace_field(const Vec<Field>& fields);

bool type_is_backtrace(const Type& ty);
// Whether the field's type is a backtrace, by its last path segment.
bool is_backtrace(const Field& field);
// `&'static Location<'static>`: a reference with the lifetime `'static` to a
// path whose last segment is `Location` with the one lifetime argument
// `'static`, as `core::panic::Location` is written. A user's own
// `Location` without that argument is not one.
bool type_is_location(const Type& ty);
// `Location<'_>` with some lifetime, by value or behind any reference: what
// a location field's type looks like when it is almost right.
bool type_resembles_location(const Type& ty);
// A lifetime argument written `'static`.
bool lifetime_arg_is_static(const GenericArgument& arg);
// A field of the location type that no marker gives another role: a From
// conversion fills it with the place that converted.
bool is_location(const Field& field);
const Field* location_field(const Vec<Field>& fields);
// What `#[error(transparent)]` forwards to: the only field, or of two
// fields the one beside a location field. None otherwise.
const Field* transparent_field(const Vec<Field>& fields);
// Where accessing the field as a source points: its `#[source]` or
// `#[from]` marker, else its name.
Span source_span(const Field& field);

// Over all variants of an enum.
bool has_source(const Enum& e);
bool has_backtrace(const Enum& e);
bool has_display(const Enum& e);

// The roles of the fields of one struct or one variant, decided once. The
// generators read every role from here; the answers are those of the
// functions above.
struct RolePlan {
  // Structs and variants differ in one decision, `provide` (below).
  enum class Owner { Struct, Variant };

  const Field* from = nullptr;       // the From impl converts from its type
  const Field* source = nullptr;     // what `source()` returns
  const Field* backtrace = nullptr;  // what `provide` offers, what the backtrace read reads
  // The backtrace a From conversion captures: none when the conversion
  // field is itself the backtrace, which must not be set twice.
  const Field* captured_backtrace = nullptr;
  // Under `#[error(transparent)]`: the field that `source()` and the display
  // forward to. Otherwise the display binds every field by its local name.
  const Field* transparent = nullptr;
  // What the From conversion (a `#[track_caller]` one) fills with
  // `Location::caller()`.
  const Field* location = nullptr;

  // What `provide` does when there is a backtrace field: ask the source
  // to provide first, and offer the container's own backtrace.
  bool provide_source = false;
  bool provide_own_backtrace = false;

  static RolePlan of(const Vec<Field>& fields, const Attrs& attrs, Owner owner);
  static RolePlan of(const Struct& s) { return of(s.fields, s.attrs, Owner::Struct); }
  static RolePlan of(const Variant& v) { return of(v.fields, v.attrs, Owner::Variant); }
};

}  // namespace fw
