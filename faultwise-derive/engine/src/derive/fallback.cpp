#include "derive/fallback.h"

#include "builder/quote.h"
#include "derive/impl_builder.h"

namespace fw {

TokenStream fallback_expand(const DeriveInput& item, const ErrorReport& error) {
  const ImplTarget target(item.ident, item.generics);

  TokenStream out = error.render();
  // The error impl's `'workaround` predicate keeps the Debug requirement
  // from being checked eagerly, so a missing Debug adds no second error.
  extend(out,
         error_trait_impl(target,
                          quote(kCallSite,
                                "where WHERE_PREDICATES for < 'workaround > ITEM_IDENT TY_GENERICS : "
                                ":: core :: fmt :: Debug ,",
                                {{"WHERE_PREDICATES", target.split.where_predicates},
                                 {"ITEM_IDENT", target.item},
                                 {"TY_GENERICS", target.split.ty_generics}}),
                          {}));
  extend(out, display_trait_impl(target, target.split.where_clause,
                                 fmt_method(call_site_word(kFormatter),
                                            quote(kCallSite, ":: core :: unreachable ! ( )"))));
  return out;
}

}  // namespace fw
