// The generators for structs and enums: a valid model in, its expansion out.
#pragma once

#include "derive/ast.h"
#include "derive/options.h"
#include "tokens/token.h"

namespace fw {

TokenStream impl_struct(Struct input, const Options& options = {});
TokenStream impl_enum(Enum input, const Options& options = {});

}  // namespace fw
