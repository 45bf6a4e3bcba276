// The expansion of #[derive(Error)] on an enum: each method of the error
// trait and Display's `fmt` is a match with one arm per variant, emitted
// only when some variant needs it; each variant with a `#[from]` field gets
// its own From implementation.

#include <string>

#include "builder/quote.h"
#include "derive/expand.h"
#include "derive/generics.h"
#include "derive/prop.h"

namespace fw {

namespace {

// The name that `fields_pat` binds for a field.
TokenTree local_name(const Field& field) { return field.member.local().token(); }

TokenStream source_arm(const Variant& v, const Ident& item, InferredBounds& error_bounds) {
  if (v.attrs.transparent && !v.fields.empty()) {
    const Field& only = v.fields.front();
    if (only.contains_generic)
      error_bounds.insert(only.ty->range.tokens(),
                          quote(kCallSite, ":: faultwise :: __private :: Error"));
    return quote(kCallSite,
                 "ITEM_IDENT :: VARIANT_IDENT { ONLY_MEMBER : transparent } => TRANSPARENT_SOURCE ,",
                 {{"ITEM_IDENT", item.token()},
                  {"VARIANT_IDENT", v.ident.token()},
                  {"ONLY_MEMBER", only.member.to_token()},
                  {"TRANSPARENT_SOURCE",
                   quote(located_at(v.attrs.transparent->span),
                         ":: faultwise :: __private :: Error :: source ( transparent . as_dyn_error ( ) )")}});
  }
  if (const Field* source = source_field(v.fields)) {
    if (source->contains_generic)
      error_bounds.insert(unoptional_type(*source->ty),
                          quote(kCallSite, ":: faultwise :: __private :: Error + 'static"));
    TokenStream dyn_error{call_site_word("source")};
    if (type_is_option(*source->ty)) quote_into(dyn_error, source->member.span(), ". as_ref ( ) ?");
    quote_into(dyn_error, source_span(*source), ". as_dyn_error ( )");
    return quote(kCallSite,
                 "ITEM_IDENT :: VARIANT_IDENT { SOURCE_MEMBER : source , .. } => "
                 ":: core :: option :: Option :: Some ( DYN_ERROR ) ,",
                 {{"ITEM_IDENT", item.token()},
                  {"VARIANT_IDENT", v.ident.token()},
                  {"SOURCE_MEMBER", source->member.to_token()},
                  {"DYN_ERROR", std::move(dyn_error)}});
  }
  return quote(kCallSite, "ITEM_IDENT :: VARIANT_IDENT { .. } => :: core :: option :: Option :: None ,",
               {{"ITEM_IDENT", item.token()}, {"VARIANT_IDENT", v.ident.token()}});
}

// Asks the arm's `source` binding to provide; the binding and `request`
// stay at the call site, the rest points at the source field.
TokenStream source_provide(const Field& source, const TokenTree& request) {
  const Span at = located_at(source.member.span());
  const TokenTree binding = call_site_word("source");
  if (type_is_option(*source.ty))
    return quote(at,
                 "if let :: core :: option :: Option :: Some ( source ) = BINDING "
                 "{ source . faultwise_provide ( request ) ; }",
                 {{"BINDING", binding}, {"request", request}});
  return quote(at, "BINDING . faultwise_provide ( request ) ;", {{"BINDING", binding}, {"request", request}});
}

TokenStream self_provide(const Field& backtrace) {
  if (type_is_option(*backtrace.ty))
    return quote(kCallSite,
                 "if let :: core :: option :: Option :: Some ( backtrace ) = backtrace "
                 "{ request . provide_ref :: < :: faultwise :: __private :: Backtrace > ( backtrace ) ; }");
  return quote(kCallSite,
               "request . provide_ref :: < :: faultwise :: __private :: Backtrace > ( backtrace ) ;");
}

TokenStream provide_arm(const Variant& v, const Ident& item, const TokenTree& request) {
  const Field* backtrace = backtrace_field(v.fields);
  const Field* source = source_field(v.fields);
  const TokenTree item_tok = item.token(), variant_tok = v.ident.token();
  if (backtrace && source && !backtrace->attrs.backtrace) {
    // A backtrace found by its type: the source is asked first.
    return quote(kCallSite,
                 "ITEM_IDENT :: VARIANT_IDENT { BACKTRACE_MEMBER : backtrace , SOURCE_MEMBER : source , .. } => "
                 "{ use :: faultwise :: __private :: FaultwiseProvide as _ ; SOURCE_PROVIDE SELF_PROVIDE }",
                 {{"ITEM_IDENT", item_tok},
                  {"VARIANT_IDENT", variant_tok},
                  {"BACKTRACE_MEMBER", backtrace->member.to_token()},
                  {"SOURCE_MEMBER", source->member.to_token()},
                  {"SOURCE_PROVIDE", source_provide(*source, request)},
                  {"SELF_PROVIDE", self_provide(*backtrace)}});
  }
  if (backtrace && source && backtrace->member == source->member) {
    return quote(kCallSite,
                 "ITEM_IDENT :: VARIANT_IDENT { SOURCE_MEMBER : source , .. } => "
                 "{ use :: faultwise :: __private :: FaultwiseProvide as _ ; SOURCE_PROVIDE }",
                 {{"ITEM_IDENT", item_tok},
                  {"VARIANT_IDENT", variant_tok},
                  {"SOURCE_MEMBER", source->member.to_token()},
                  {"SOURCE_PROVIDE", source_provide(*source, request)}});
  }
  if (backtrace) {
    // A marked backtrace beside a source is the variant's own: the source
    // is not asked.
    return quote(kCallSite, "ITEM_IDENT :: VARIANT_IDENT { BACKTRACE_MEMBER : backtrace , .. } => { SELF_PROVIDE }",
                 {{"ITEM_IDENT", item_tok},
                  {"VARIANT_IDENT", variant_tok},
                  {"BACKTRACE_MEMBER", backtrace->member.to_token()},
                  {"SELF_PROVIDE", self_provide(*backtrace)}});
  }
  return quote(kCallSite, "ITEM_IDENT :: VARIANT_IDENT { .. } => { }",
               {{"ITEM_IDENT", item_tok}, {"VARIANT_IDENT", variant_tok}});
}

// The expression after `=>` of a display arm, with the bounds it implies.
TokenStream display_expr(const Variant& v, InferredBounds& display_bounds) {
  std::set<std::pair<std::uint32_t, Trait>> implied;
  TokenStream expr;
  if (v.attrs.display) {
    const Display& d = *v.attrs.display;
    implied = d.field_traits;
    expr = d.to_tokens();
    // The recursion warning is an item; a block keeps the arm one expression.
    if (d.warn_recursion) expr = {TokenTree::group(Delimiter::Brace, std::move(expr), kCallSite)};
  } else if (v.attrs.fmt) {
    TokenStream locals;
    for (const Field& f : v.fields) {
      locals.push_back(local_name(f));
      locals.push_back(TokenTree::punct(',', Spacing::Alone, kCallSite));
    }
    expr = quote(kCallSite, "FMT_PATH ( FIELD_LOCALS __formatter )",
                 {{"FMT_PATH", v.attrs.fmt->path.range.tokens()}, {"FIELD_LOCALS", std::move(locals)}});
  } else if (!v.fields.empty()) {  // transparent
    implied.insert({0, Trait::Display});
    expr = quote(kCallSite, ":: core :: fmt :: Display :: fmt ( ONLY_LOCAL , __formatter )",
                 {{"ONLY_LOCAL", local_name(v.fields.front())}});
  }
  for (const auto& [position, trait] : implied) {
    if (position >= v.fields.size()) continue;
    const Field& field = v.fields[position];
    if (field.contains_generic) display_bounds.insert(field.ty->range.tokens(), trait_tokens(trait));
  }
  return expr;
}

TokenStream display_impl(const Enum& e, const SplitGenerics& split, const Ident& item) {
  InferredBounds display_bounds;
  bool needs_as_display = false;
  for (const Variant& v : e.variants)
    if (v.attrs.display && v.attrs.display->needs_as_display) needs_as_display = true;
  TokenStream void_deref;
  // `match *self {}` is how an uninhabited enum's fmt is written.
  if (e.variants.empty()) void_deref.push_back(TokenTree::punct('*', Spacing::Alone, kCallSite));

  TokenStream arms;
  for (const Variant& v : e.variants)
    quote_into(arms, kCallSite, "ITEM_IDENT :: VARIANT_IDENT PAT => DISPLAY_EXPR ,",
               {{"ITEM_IDENT", item.token()},
                {"VARIANT_IDENT", v.ident.token()},
                {"PAT", fields_pat(v.fields)},
                {"DISPLAY_EXPR", display_expr(v, display_bounds)}});

  return quote(kCallSite,
               "# [ allow ( unused_qualifications ) ] # [ automatically_derived ] "
               "impl IMPL_GENERICS :: core :: fmt :: Display for ITEM_IDENT TY_GENERICS DISPLAY_WHERE_CLAUSE "
               "{ fn fmt ( & self , __formatter : & mut :: core :: fmt :: Formatter ) -> :: core :: fmt :: Result "
               "{ USE_AS_DISPLAY # [ allow ( unused_variables , deprecated , clippy :: used_underscore_binding ) ] "
               "match VOID_DEREF self { DISPLAY_ARMS } } }",
               {{"IMPL_GENERICS", split.impl_generics},
                {"ITEM_IDENT", item.token()},
                {"TY_GENERICS", split.ty_generics},
                {"DISPLAY_WHERE_CLAUSE", display_bounds.augment_where_clause(*e.generics)},
                {"USE_AS_DISPLAY", use_as_display(needs_as_display)},
                {"VOID_DEREF", std::move(void_deref)},
                {"DISPLAY_ARMS", std::move(arms)}});
}

TokenStream variant_from_impl(const Variant& v, const SplitGenerics& split, const Ident& item) {
  const Field* from = from_field(v.fields);
  if (!from || !from->attrs.from) return {};
  return from_impl(*from, distinct_backtrace_field(v.fields),
                   quote(kCallSite, "ITEM_IDENT :: VARIANT_IDENT",
                         {{"ITEM_IDENT", item.token()}, {"VARIANT_IDENT", v.ident.token()}}),
                   split, item);
}

}  // namespace

TokenStream impl_enum(Enum input, const Options& options) {
  const Ident item = call_site_ident(input.ident);
  const SplitGenerics split = split_for_impl(*input.generics);
  InferredBounds error_bounds;

  TokenStream source_method;
  if (has_source(input)) {
    TokenStream arms;
    for (const Variant& v : input.variants) extend(arms, source_arm(v, item, error_bounds));
    source_method = quote(kCallSite,
                          "fn source ( & self ) -> :: core :: option :: Option < & ( dyn :: faultwise :: "
                          "__private :: Error + 'static ) > { use :: faultwise :: __private :: AsDynError as _ ; "
                          "# [ allow ( deprecated ) ] match self { SOURCE_ARMS } }",
                          {{"SOURCE_ARMS", std::move(arms)}});
  }

  TokenStream provide_method;
  TokenStream backtrace_read;
  if (!options.provide) {
    backtrace_read = enum_backtrace_read(input, split, item);
  } else if (has_backtrace(input)) {
    const TokenTree request = call_site_word("request");
    TokenStream arms;
    for (const Variant& v : input.variants) extend(arms, provide_arm(v, item, request));
    provide_method = quote(kCallSite,
                           "fn provide < '_request > ( & '_request self , request : & mut :: core :: error :: "
                           "Request < '_request > ) { # [ allow ( deprecated ) ] match self { PROVIDE_ARMS } }",
                           {{"PROVIDE_ARMS", std::move(arms)}});
  }

  TokenStream display;
  if (has_display(input)) display = display_impl(input, split, item);

  TokenStream from_impls;
  for (const Variant& v : input.variants) extend(from_impls, variant_from_impl(v, split, item));

  TokenStream out = error_impl(*input.generics, split, item, std::move(error_bounds),
                               std::move(source_method), std::move(provide_method));
  extend(out, std::move(display));
  extend(out, std::move(from_impls));
  extend(out, std::move(backtrace_read));
  return out;
}

}  // namespace fw
