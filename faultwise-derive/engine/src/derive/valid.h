// The rules of use of the helper attributes, checked on the model before
// any code is generated. Each check returns the first broken rule.
#pragma once

#include "derive/ast.h"
#include "tokens/vec.h"

namespace fw {

Status validate(const Input& input);
Status validate(const Struct& s);
Status validate(const Enum& e);
Status validate(const Variant& v);
Status validate(const Field& f);
// The item's or variant's own attributes: those that may not stand at
// `place` (kItem or kVariant), then the display attributes that exclude
// each other.
Status check_non_field_attrs(const Attrs& attrs, AttrPlace place);
Status check_field_attrs(const Vec<Field>& fields);
bool contains_non_static_lifetime(const Type& ty);

}  // namespace fw
