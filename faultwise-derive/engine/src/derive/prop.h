// Field roles: which field of a struct or variant (given its fields) is the
// source, the conversion (`#[from]`) field and the backtrace, and the
// questions the enum generator asks about all variants at once. Pure
// functions of the model, computed on demand.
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
// Where accessing the field as a source points: its `#[source]` or
// `#[from]` marker, else its name.
Span source_span(const Field& field);

// Over all variants of an enum.
bool has_source(const Enum& e);
bool has_backtrace(const Enum& e);
bool has_display(const Enum& e);

}  // namespace fw
