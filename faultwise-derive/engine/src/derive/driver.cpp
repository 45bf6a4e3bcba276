/*
 * Turns one item into tokens in two layers: try_expand returns at the first step that reports, and
 * derive trades that report for the fallback's tokens, so its caller gets a token stream either
 * way.
 */
#include "derive/driver.h"

#include "derive/ast.h"
#include "derive/expand.h"
#include "derive/fallback.h"
#include "derive/valid.h"

namespace fw {

Result<TokenStream> try_expand(const DeriveInput& item, const Options& options) {
  FW_ASSIGN(Input input, Input::from_node(item));
  FW_TRY(validate(input));
  if (input.is_struct()) return impl_struct(std::move(input.as_struct()), options);
  return impl_enum(std::move(input.as_enum()), options);
}

TokenStream derive(const DeriveInput& item, const Options& options) {
  Result<TokenStream> expanded = try_expand(item, options);
  if (expanded.ok()) return std::move(expanded.value());
  return fallback_expand(item, expanded.error());
}

}  // namespace fw
