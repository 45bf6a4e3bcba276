#include "derive/fallback.h"

#include "builder/quote.h"
#include "derive/expand.h"
#include "derive/generics.h"

namespace fw {

TokenStream fallback_expand(const DeriveInput& item, const ErrorReport& error) {
  const Span cs = Span::call_site();
  TokenStream ident{call_site_ident(item.ident).token()};
  SplitGenerics g = split_for_impl(item.generics);

  TokenStream out = error.render();
  // The error impl's `'workaround` predicate keeps the Debug requirement
  // from being checked eagerly, so a missing Debug adds no second error.
  quote_into(out, cs,
             "# [ allow ( unused_qualifications ) ] # [ automatically_derived ] "
             "impl IMPL_GENERICS :: faultwise :: __private :: Error for ITEM_IDENT TY_GENERICS "
             "where WHERE_PREDICATES for < 'workaround > ITEM_IDENT TY_GENERICS : :: core :: fmt :: Debug , { }",
             {{"IMPL_GENERICS", g.impl_generics},
              {"ITEM_IDENT", ident},
              {"TY_GENERICS", g.ty_generics},
              {"WHERE_PREDICATES", g.where_predicates}});
  quote_into(out, cs,
             "# [ allow ( unused_qualifications ) ] # [ automatically_derived ] "
             "impl IMPL_GENERICS :: core :: fmt :: Display for ITEM_IDENT TY_GENERICS WHERE_CLAUSE "
             "{ fn fmt ( & self , __formatter : & mut :: core :: fmt :: Formatter ) -> :: core :: fmt :: Result "
             "{ :: core :: unreachable ! ( ) } }",
             {{"IMPL_GENERICS", g.impl_generics},
              {"ITEM_IDENT", ident},
              {"TY_GENERICS", g.ty_generics},
              {"WHERE_CLAUSE", g.where_clause}});
  return out;
}

}  // namespace fw
