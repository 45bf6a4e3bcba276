// The derive's entry: the tokens of one item in, its expansion out. Never
// fails for any input; errors come back as compile_error! invocations.
#pragma once

#include "tokens/buffer.h"
#include "tokens/token.h"

namespace fw {

TokenStream derive_error(const Buffer& input);

}  // namespace fw
