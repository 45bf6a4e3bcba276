// Pieces shared by the struct and enum generators: field patterns, the
// AsDisplay import, the bounds a field's role implies, the From impl, the
// recognition of `Option<T>` field types, and the assembly of the parts a
// generator builds into its expansion.
#pragma once

#include "derive/ast.h"
#include "derive/attr.h"
#include "derive/generics.h"
#include "derive/impl_builder.h"
#include "derive/prop.h"
#include "syntax/tree.h"
#include "tokens/token.h"
#include "tokens/vec.h"

namespace fw {

TokenStream fields_pat(const Vec<Field>& fields);
// The position of a field in its list, as display traits count fields.
std::uint32_t position_of(const Vec<Field>& fields, const Field& field);
TokenStream use_as_display(bool needs_as_display);
// A generic field's type bound by the traits its display format uses it
// through (positions outside `fields` are skipped).
void insert_display_bounds(InferredBounds& bounds, const Vec<Field>& fields,
                           const FieldTraits& field_traits);
// A generic transparent field must be an error; a generic source field's
// type (inside its Option) an error that lives as long as the program.
void insert_transparent_bound(InferredBounds& error_bounds, const Field& only);
void insert_source_bound(InferredBounds& error_bounds, const Field& source);
// `{ FROM : source , BACKTRACE : captured , LOCATION : Location::caller ( ) , }`,
// with the backtrace and the location only where those fields are passed.
TokenStream from_initializer(const Field& from_field, const Field* backtrace_field,
                             const Field* location_field, const Ident& source_var);
// What a generator builds, emitted by `assemble` in this order: the
// error-trait impl (the bounds its methods collected, then its `source`
// and `provide` methods), Display, the From impls, the backtrace read. A generic item's error
// impl also requires `Self : Debug + Display`, after the collected bounds.
struct ExpansionParts {
  InferredBounds error_bounds;
  TokenStream source_method;
  TokenStream provide_method;
  TokenStream display_impl;
  TokenStream from_impls;
  TokenStream backtrace_read;  // only without `provide`
};
TokenStream assemble(const ImplTarget& target, ExpansionParts parts);
// `impl From < FROM_TYPE > for ITEM` whose body builds `CONSTRUCTOR { ... }`
// (the struct's name, or `Enum :: Variant`) from the plan's conversion
// field, capturing its backtrace; the impl header points at the `#[from]`
// marker so a conversion error shows there. With a location field, `from`
// is `#[track_caller]`, so the location is that of the `?` that converted.
TokenStream from_impl(const RolePlan& roles, const TokenStream& constructor,
                      const ImplTarget& target);
// Without `provide` (expand_backtrace_read.cpp): an impl of the runtime's
// `ReadBacktrace` whose method reads the backtrace fields, so that a field
// no `provide` method offers is not reported as never read. Nothing when
// the item has no backtrace field (where it would get no `provide`).
TokenStream struct_backtrace_read(const RolePlan& roles, const ImplTarget& target);
TokenStream enum_backtrace_read(const Enum& e, const Vec<RolePlan>& variant_roles,
                                const ImplTarget& target);

// The name of `fmt`'s formatter: `__formatter` (`kFormatter`), with one
// more `_` in front while a field the body binds (of the struct, or of any
// variant) has that name, which would hide it.
Token formatter_name(const Vec<Field>& fields);
Token formatter_name(const Vec<Variant>& variants);

const Type* type_parameter_of_option(const Type& ty);
bool type_is_option(const Type& ty);
// Whether a source field holds its error by reference, `&'static E` or
// `Option<&'static E>`: where the generators read it as a reference to that
// reference, they read it through one more `*`, so that `source()` is the
// `E` (what a caller downcasts to), not the `&E`.
bool source_is_reference(const Type& ty);
TokenStream unoptional_type(const Type& ty);

// Where a field of the wrong type for its role is reported: its type (the
// `E` of an `Option<E>`, through references, at the last path segment),
// resolved at the call site.
Span field_type_span(const Field& field);
// `. as_dyn_error ( )` on a source or transparent field wrapped in the
// runtime's `Source`, quoted at the field's type.
TokenStream as_dyn_error_call(const Field& field);
// The backtrace field read as the runtime's `BacktraceField`, an
// `Option<&Backtrace>`, at the field's type: `& self . MEMBER`, or the
// `backtrace` binding of a match arm.
TokenStream backtrace_of_field(const Field& field);
TokenStream backtrace_of_binding(const Field& field);

}  // namespace fw
