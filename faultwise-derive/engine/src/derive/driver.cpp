#include "derive/driver.h"

#include "derive/ast.h"
#include "derive/expand.h"
#include "derive/fallback.h"
#include "derive/valid.h"

namespace fw {

Result<TokenStream> try_expand(const DeriveInput& item) {
  FW_ASSIGN(Input input, Input::from_node(item));
  FW_TRY(validate(input));
  if (input.is_struct()) return impl_struct(std::move(input.as_struct()));
  return impl_enum(std::move(input.as_enum()));
}

TokenStream derive(const DeriveInput& item) {
  Result<TokenStream> expanded = try_expand(item);
  if (expanded.ok()) return std::move(expanded.value());
  return fallback_expand(item, expanded.error());
}

}  // namespace fw
