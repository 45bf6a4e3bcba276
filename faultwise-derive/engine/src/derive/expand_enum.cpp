// The expansion of #[derive(Error)] on an enum: each method of the error
// trait and Display's `fmt` is a match with one arm per variant, emitted
// only when some variant needs it; each variant with a `#[from]` field gets
// its own From implementation.

#include "builder/quote.h"
#include "derive/expand.h"
#include "derive/expand_helpers.h"
#include "derive/generics.h"
#include "derive/impl_builder.h"
#include "derive/prop.h"
#include "tokens/str.h"

namespace fw::expand_enum_detail {
namespace {

// The name that `fields_pat` binds for a field.
Token local_name(const Field& field) { return field.member.local().token(); }

TokenStream source_arm(const Variant& v, const RolePlan& roles, const Token& item,
                       InferredBounds& error_bounds) {
  if (roles.transparent) {
    const Field& only = *roles.transparent;
    insert_transparent_bound(error_bounds, only);
    // A location field may stand beside the forwarded one.
    TokenStream rest;
    if (v.fields.size() > 1) rest = quote(kCallSite, ", ..");
    return quote(kCallSite,
                 "ITEM_IDENT :: VARIANT_IDENT { ONLY_MEMBER : transparent REST } => TRANSPARENT_SOURCE ,",
                 {{"ITEM_IDENT", item},
                  {"VARIANT_IDENT", v.ident.token()},
                  {"ONLY_MEMBER", only.member.to_token()},
                  {"REST", std::move(rest)},
                  {"TRANSPARENT_SOURCE",
                   quote(located_at(v.attrs.transparent->span),
                         ":: faultwise :: __private :: Error :: source ( :: faultwise :: __private :: Source ( "
                         "transparent ) AS_DYN_ERROR )",
                         {{"AS_DYN_ERROR", as_dyn_error_call(only)}})}});
  }
  if (const Field* source = roles.source) {
    insert_source_bound(error_bounds, *source);
    TokenStream field_ref{call_site_word("source")};
    if (type_is_option(*source->ty)) quote_into(field_ref, source->member.span(), ". as_ref ( ) ?");
    // The arm binds a reference to the field, so a `&'static E` is a `&&E` here.
    if (source_is_reference(*source->ty))
      field_ref = quote(kCallSite, "* SOURCE", {{"SOURCE", std::move(field_ref)}});
    TokenStream dyn_error =
        quote(located_at(source_span(*source)),
              ":: faultwise :: __private :: Source ( FIELD_REF ) AS_DYN_ERROR",
              {{"FIELD_REF", std::move(field_ref)}, {"AS_DYN_ERROR", as_dyn_error_call(*source)}});
    return quote(kCallSite,
                 "ITEM_IDENT :: VARIANT_IDENT { SOURCE_MEMBER : source , .. } => "
                 ":: core :: option :: Option :: Some ( DYN_ERROR ) ,",
                 {{"ITEM_IDENT", item},
                  {"VARIANT_IDENT", v.ident.token()},
                  {"SOURCE_MEMBER", source->member.to_token()},
                  {"DYN_ERROR", std::move(dyn_error)}});
  }
  return quote(kCallSite,
               "ITEM_IDENT :: VARIANT_IDENT { .. } => :: core :: option :: Option :: None ,",
               {{"ITEM_IDENT", item}, {"VARIANT_IDENT", v.ident.token()}});
}

// Asks the arm's `source` binding to provide; the binding and `request`
// stay at the call site, the rest points at the source field.
TokenStream source_provide(const Field& source, const Token& request) {
  const Span at = located_at(source.member.span());
  const Token binding = call_site_word("source");
  if (type_is_option(*source.ty))
    return quote(at,
                 "if let :: core :: option :: Option :: Some ( source ) = BINDING "
                 "{ :: faultwise :: __private :: Source ( source ) . faultwise_provide ( request ) ; }",
                 {{"BINDING", binding}, {"request", request}});
  return quote(at,
               ":: faultwise :: __private :: Source ( BINDING ) . faultwise_provide ( request ) ;",
               {{"BINDING", binding}, {"request", request}});
}

TokenStream self_provide(const Field& backtrace) {
  return quote(kCallSite,
               "if let :: core :: option :: Option :: Some ( backtrace ) = BACKTRACE_OF "
               "{ request . provide_ref :: < :: faultwise :: __private :: Backtrace > ( backtrace ) ; }",
               {{"BACKTRACE_OF", backtrace_of_binding(backtrace)}});
}

// The source is asked first, then the variant's own backtrace is offered,
// as the plan decides (derive/prop.h says where variants differ).
TokenStream provide_arm(const Variant& v, const RolePlan& roles, const Token& item,
                        const Token& request) {
  const Field* backtrace = roles.backtrace;
  const Field* source = roles.source;
  const bool ask_source = roles.provide_source;
  const bool ask_self = roles.provide_own_backtrace;

  TokenStream bindings, body;
  if (ask_self)
    quote_into(bindings, kCallSite, "BACKTRACE_MEMBER : backtrace ,",
               {{"BACKTRACE_MEMBER", backtrace->member.to_token()}});
  if (ask_source) {
    quote_into(bindings, kCallSite, "SOURCE_MEMBER : source ,",
               {{"SOURCE_MEMBER", source->member.to_token()}});
    body =
        quote(kCallSite, "use :: faultwise :: __private :: FaultwiseProvide as _ ; SOURCE_PROVIDE",
              {{"SOURCE_PROVIDE", source_provide(*source, request)}});
  }
  if (ask_self) extend(body, self_provide(*backtrace));
  return quote(kCallSite, "ITEM_IDENT :: VARIANT_IDENT { BINDINGS .. } => { PROVIDE_BODY }",
               {{"ITEM_IDENT", item},
                {"VARIANT_IDENT", v.ident.token()},
                {"BINDINGS", std::move(bindings)},
                {"PROVIDE_BODY", std::move(body)}});
}

// The expression after `=>` of a display arm, with the bounds it implies.
TokenStream display_expr(const Variant& v, const RolePlan& roles, const Token& formatter,
                         InferredBounds& display_bounds) {
  FieldTraits implied;
  TokenStream expr;
  if (v.attrs.display) {
    const Display& d = *v.attrs.display;
    implied = d.field_traits;
    expr = d.to_tokens(formatter);
    // The recursion warning is an item; a block keeps the arm one expression.
    if (d.warn_recursion) expr = group(Delimiter::Brace, expr, kCallSite);
  } else if (v.attrs.fmt) {
    // The arguments sit at the path's last segment (resolved at the call
    // site, where the locals are), so a function of the wrong type is
    // reported at the path rather than at the derive.
    const ExprPath& path = v.attrs.fmt->path;
    const Span at = located_at(path.path.segments.empty() ? path.range.last_span()
                                                          : path.path.segments.back().ident.span);
    TokenStream locals;
    for (const Field& f : v.fields) {
      Token local = local_name(f);
      local.span = at;
      locals.push_back(local);
      locals.push_back(Token::punct(',', Spacing::Alone, at));
    }
    // The formatter as `fmt_method` names it, at the path too.
    Token formatter_at = formatter;
    formatter_at.span = at;
    expr = quote(kCallSite, "FMT_PATH ARGUMENTS",
                 {{"FMT_PATH", path.range.tokens()},
                  {"ARGUMENTS",
                   quote(at, "( FIELD_LOCALS FORMATTER )",
                         {{"FIELD_LOCALS", std::move(locals)}, {"FORMATTER", formatter_at}})}});
  } else if (const Field* only = roles.transparent) {
    implied.insert({position_of(v.fields, *only), Trait::Display});
    expr = quote(kCallSite, ":: core :: fmt :: Display :: fmt ( ONLY_LOCAL , FORMATTER )",
                 {{"ONLY_LOCAL", local_name(*only)}, {"FORMATTER", formatter}});
  }
  insert_display_bounds(display_bounds, v.fields, implied);
  return expr;
}

TokenStream display_impl(const Enum& e, const Vec<RolePlan>& variant_roles,
                         const ImplTarget& target) {
  InferredBounds display_bounds;
  bool needs_as_display = false;
  for (const Variant& v : e.variants)
    if (v.attrs.display && v.attrs.display->needs_as_display) needs_as_display = true;
  TokenStream void_deref;
  // `match *self {}` is how an uninhabited enum's fmt is written.
  if (e.variants.empty()) void_deref.push_back(Token::punct('*', Spacing::Alone, kCallSite));

  const Token formatter = formatter_name(e.variants);
  TokenStream arms;
  for (std::size_t i = 0; i < e.variants.size(); ++i) {
    const Variant& v = e.variants[i];
    quote_into(arms, kCallSite, "ITEM_IDENT :: VARIANT_IDENT PAT => DISPLAY_EXPR ,",
               {{"ITEM_IDENT", target.item},
                {"VARIANT_IDENT", v.ident.token()},
                {"PAT", fields_pat(v.fields)},
                {"DISPLAY_EXPR", display_expr(v, variant_roles[i], formatter, display_bounds)}});
  }

  TokenStream body = quote(kCallSite,
                           "USE_AS_DISPLAY # [ allow ( unused_variables , deprecated , clippy :: "
                           "used_underscore_binding ) ] match VOID_DEREF self { DISPLAY_ARMS }",
                           {{"USE_AS_DISPLAY", use_as_display(needs_as_display)},
                            {"VOID_DEREF", std::move(void_deref)},
                            {"DISPLAY_ARMS", std::move(arms)}});
  return display_trait_impl(target, display_bounds.augment_where_clause(*e.generics),
                            fmt_method(formatter, std::move(body)));
}

TokenStream variant_from_impl(const Variant& v, const RolePlan& roles, const ImplTarget& target) {
  if (!roles.from || !roles.from->attrs.from) return {};
  return from_impl(roles,
                   quote(kCallSite, "ITEM_IDENT :: VARIANT_IDENT",
                         {{"ITEM_IDENT", target.item}, {"VARIANT_IDENT", v.ident.token()}}),
                   target);
}

}  // namespace
}  // namespace fw::expand_enum_detail

namespace fw {

TokenStream impl_enum(Enum input, const Options& options) {
  using namespace expand_enum_detail;
  const ImplTarget target(input.ident, *input.generics);
  const std::size_t count = input.variants.size();
  Vec<RolePlan> roles;
  roles.reserve(count);
  for (const Variant& v : input.variants) roles.push_back(RolePlan::of(v));
  ExpansionParts parts;

  if (has_source(input)) {
    TokenStream arms;
    for (std::size_t i = 0; i < count; ++i)
      extend(arms, source_arm(input.variants[i], roles[i], target.item, parts.error_bounds));
    parts.source_method =
        source_method(quote(kCallSite, "# [ allow ( deprecated ) ] match self { SOURCE_ARMS }",
                            {{"SOURCE_ARMS", std::move(arms)}}));
  }

  if (!options.provide) {
    parts.backtrace_read = enum_backtrace_read(input, roles, target);
  } else if (has_backtrace(input)) {
    const Token request = call_site_word("request");
    TokenStream arms;
    for (std::size_t i = 0; i < count; ++i)
      extend(arms, provide_arm(input.variants[i], roles[i], target.item, request));
    parts.provide_method =
        provide_method(quote(kCallSite, "# [ allow ( deprecated ) ] match self { PROVIDE_ARMS }",
                             {{"PROVIDE_ARMS", std::move(arms)}}));
  }

  if (has_display(input)) parts.display_impl = display_impl(input, roles, target);
  for (std::size_t i = 0; i < count; ++i)
    extend(parts.from_impls, variant_from_impl(input.variants[i], roles[i], target));
  return assemble(target, std::move(parts));
}

}  // namespace fw
