// The derive's entry: the tokens of one item in, its expansion out. Never
// fails for any input; errors come back as compile_error! invocations.
#pragma once

#include "derive/options.h"
#include "tokens/buffer.h"
#include "tokens/token.h"

namespace fw {

TokenStream derive_error(const Buffer& input, const Options& options = {});

}  // namespace fw
