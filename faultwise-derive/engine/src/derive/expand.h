// The generators for structs and enums: a valid model in, its expansion out.
#pragma once

#include "derive/ast.h"
#include "tokens/token.h"

namespace fw {

TokenStream impl_struct(Struct input);
TokenStream impl_enum(Enum input);

}  // namespace fw
