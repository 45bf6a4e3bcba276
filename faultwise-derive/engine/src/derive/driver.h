// The road of one parsed item: convert it into the model, validate it,
// generate; a report from the first two stages goes to the fallback
// expansion instead.
#pragma once

#include "derive/options.h"
#include "syntax/result.h"
#include "syntax/tree.h"
#include "tokens/token.h"

namespace fw {

// Converts, validates and generates; any report ends the expansion.
Result<TokenStream> try_expand(const DeriveInput& item, const Options& options = {});
// try_expand, or the fallback expansion with its report.
TokenStream derive(const DeriveInput& item, const Options& options = {});

}  // namespace fw
