/*
 * Assembles the generated Rust impls from token templates, in which named placeholder words are
 * replaced by the streams the caller passes. The method builders at the end make complete methods,
 * which fit as the body of the trait builders. Those go through one shared helper that puts the
 * lint attribute before the output of `impl_block`. An `ImplTarget` is only read here, so one can
 * serve several impls of the same item.
 */
#include "derive/impl_builder.h"

#include "builder/quote.h"

namespace fw::impl_builder_detail {
namespace {

TokenStream derived_trait_impl(Template trait, const ImplTarget& target, TokenStream where_clause,
                               TokenStream body) {
  TokenStream out = quote(kCallSite, "# [ allow ( unused_qualifications ) ]");
  // An outer attribute applies to the item after it, so the impl must be appended behind the
  // attribute, never before it.
  extend(out, impl_block(kCallSite, quote(kCallSite, trait), target, std::move(where_clause),
                         std::move(body)));
  return out;
}

}  // namespace
}  // namespace fw::impl_builder_detail

namespace fw {

// Works on a copy and changes only its span, so the caller's identifier keeps its own resolution.
Ident call_site_ident(const Ident& ident) {
  Ident out = ident;
  out.span = located_at(ident.span);
  return out;
}

// `generics` is a reference member, so `item_generics` must outlive this object; passing a
// temporary would leave it dangling.
ImplTarget::ImplTarget(const Ident& item_ident, const Generics& item_generics)
    : generics(item_generics),
      item(call_site_ident(item_ident).token()),
      split(split_for_impl(item_generics)) {}

// Rust wants bounds after `impl` but bare names after the type: `impl<T: Debug> Trait for
// Wrap<T>`. Hence two separate generics placeholders. The where-clause is a parameter of its own,
// so a caller can pass a different one from that in `target.split`.
TokenStream impl_block(Span at, TokenStream trait, const ImplTarget& target,
                       TokenStream where_clause, TokenStream body) {
  return quote(at,
               "# [ automatically_derived ] impl IMPL_GENERICS TRAIT for ITEM_IDENT TY_GENERICS WHERE_CLAUSE "
               "{ BODY }",
               {{"IMPL_GENERICS", target.split.impl_generics},
                {"TRAIT", std::move(trait)},
                {"ITEM_IDENT", target.item},
                {"TY_GENERICS", target.split.ty_generics},
                {"WHERE_CLAUSE", std::move(where_clause)},
                {"BODY", std::move(body)}});
}

TokenStream error_trait_impl(const ImplTarget& target, TokenStream where_clause,
                             TokenStream methods) {
  return impl_builder_detail::derived_trait_impl(":: faultwise :: __private :: Error", target,
                                                 std::move(where_clause), std::move(methods));
}

TokenStream display_trait_impl(const ImplTarget& target, TokenStream where_clause,
                               TokenStream fmt_method) {
  return impl_builder_detail::derived_trait_impl(":: core :: fmt :: Display", target,
                                                 std::move(where_clause), std::move(fmt_method));
}

TokenStream read_backtrace_trait_impl(const ImplTarget& target, TokenStream body) {
  using namespace impl_builder_detail;
  // The where-clause is copied out of the const `target`, which stays usable for further impls.
  return derived_trait_impl(":: faultwise :: __private :: ReadBacktrace", target,
                            target.split.where_clause,
                            quote(kCallSite, "fn faultwise_read_backtrace ( & self ) { BODY }",
                                  {{"BODY", std::move(body)}}));
}

TokenStream source_method(TokenStream body) {
  // `as _` brings the trait's methods into scope without binding its name, so the import cannot
  // clash with a name used in the body.
  return quote(kCallSite,
               "fn source ( & self ) -> :: core :: option :: Option < & ( dyn :: faultwise :: __private :: Error "
               "+ 'static ) > { use :: faultwise :: __private :: AsDynError as _ ; SOURCE_BODY }",
               {{"SOURCE_BODY", std::move(body)}});
}

TokenStream provide_method(TokenStream body) {
  // The shared lifetime `'_request` lets the body hand the request references borrowed from
  // `self`.
  return quote(kCallSite,
               "fn provide < '_request > ( & '_request self , request : & mut :: core :: error :: Request < "
               "'_request > ) { PROVIDE_BODY }",
               {{"PROVIDE_BODY", std::move(body)}});
}

// The body must name the parameter by this same `formatter` token, or its writes will not resolve.
TokenStream fmt_method(const Token& formatter, TokenStream body) {
  return quote(kCallSite,
               "fn fmt ( & self , FORMATTER : & mut :: core :: fmt :: Formatter ) -> :: core :: fmt :: Result "
               "{ FMT_BODY }",
               {{"FORMATTER", formatter}, {"FMT_BODY", std::move(body)}});
}

}  // namespace fw
