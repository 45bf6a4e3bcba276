// Field roles: which field of a struct or variant is the source, the
// conversion (`#[from]`) field and the backtrace, and the questions the
// enum generator asks about all variants at once. Pure functions of the
// model, computed on demand.
#pragma once

#include <vector>

#include "derive/ast.h"

namespace fw {

const Field* from_field(const std::vector<Field>& fields);
const Field* source_field(const std::vector<Field>& fields);
const Field* backtrace_field(const std::vector<Field>& fields);
// The backtrace field unless the conversion field is that same field.
const Field* distinct_backtrace_field(const Field* backtrace_field, const Field* from_field);
bool type_is_backtrace(const Type& ty);

}  // namespace fw
