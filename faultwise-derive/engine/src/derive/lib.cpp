/*
 * Parses one item and passes it on for expansion, or returns the parse error rendered as tokens.
 */
#include "derive/lib.h"

#include "derive/driver.h"
#include "syntax/parse.h"

namespace fw {

TokenStream derive_error(const Buffer& input, const Options& options) {
  Result<DeriveInput> item = parse_derive_input(input);
  if (!item.ok()) return item.error().render();
  return derive(item.value(), options);
}

}  // namespace fw
