// What a faulty declaration expands to: its compile error, then minimal
// implementations of the error trait and of Display, so that the compiler
// reports nothing else.
#pragma once

#include "syntax/result.h"
#include "syntax/tree.h"
#include "tokens/token.h"

namespace fw {

TokenStream fallback_expand(const DeriveInput& item, const ErrorReport& error);

}  // namespace fw
