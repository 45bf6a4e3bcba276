// The expansion of #[derive(Error)] on a struct: the error trait with its
// `source` and `provide` methods, Display, and From for a `#[from]` field.
//
// Templates are written as the generated Rust reads. Pieces that must point
// at the user's attribute or field are quoted with that span; everything
// else sits at the call site.

#include "builder/quote.h"
#include "derive/expand.h"
#include "derive/expand_helpers.h"
#include "derive/generics.h"
#include "derive/impl_builder.h"
#include "derive/prop.h"

namespace fw::expand_struct_detail {
namespace {

// Transparent is tested before source. An empty result tells impl_struct to emit no `source`
// method, which leaves the trait's default in place.
TokenStream struct_source_body(const Struct& s, const RolePlan& roles,
                               InferredBounds& error_bounds) {
  if (roles.transparent) {
    const Field& only = *roles.transparent;
    insert_transparent_bound(error_bounds, only);
    // Forwards to the field's own `source()` instead of returning the field, so the wrapper adds
    // no link of its own to the error chain.
    return quote(located_at(s.attrs.transparent->span),
                 ":: faultwise :: __private :: Error :: source ( :: faultwise :: __private :: Source ( & "
                 "self . ONLY_MEMBER ) AS_DYN_ERROR )",
                 {{"ONLY_MEMBER", only.member.to_token()},
                  {"AS_DYN_ERROR", as_dyn_error_call(only)}});
  }
  if (const Field* source = roles.source) {
    insert_source_bound(error_bounds, *source);
    const Span at = located_at(source_span(*source));
    // `Source` takes a reference to the error: `&self.field`, the field
    // itself when it is a `&'static E`, and an `Option`'s `as_ref()?`,
    // through one more `*` when that is a `&&E`.
    const bool by_reference = source_is_reference(*source->ty);
    // For `Option<&'static E>`, `as_ref()` gives an `Option<&&E>`, `?` a `&&E` and the leading `*`
    // a `&E`; `?` binds tighter than `*`. On `None` the `?` leaves the generated method at once
    // with `None`.
    TokenStream field_ref =
        type_is_option(*source->ty)
            ? quote(at,
                    by_reference ? Template("* self . SOURCE_MEMBER AS_REF")
                                 : Template("self . SOURCE_MEMBER AS_REF"),
                    {{"SOURCE_MEMBER", source->member.to_token()},
                     {"AS_REF", quote(source->member.span(), ". as_ref ( ) ?")}})
            : quote(at,
                    by_reference ? Template("self . SOURCE_MEMBER")
                                 : Template("& self . SOURCE_MEMBER"),
                    {{"SOURCE_MEMBER", source->member.to_token()}});
    TokenStream dyn_error =
        quote(at, ":: faultwise :: __private :: Source ( FIELD_REF ) AS_DYN_ERROR",
              {{"FIELD_REF", std::move(field_ref)}, {"AS_DYN_ERROR", as_dyn_error_call(*source)}});
    return quote(kCallSite, ":: core :: option :: Option :: Some ( DYN_ERROR )",
                 {{"DYN_ERROR", std::move(dyn_error)}});
  }
  return {};
}

// Without a backtrace field there is no `provide` method at all, even when the struct has a
// source.
TokenStream struct_provide_method(const RolePlan& roles) {
  const Field* backtrace = roles.backtrace;
  if (!backtrace) return {};
  // The word `request` in these templates is the call-site parameter, also
  // inside pieces that are quoted at a field's span.
  const Token request = call_site_word("request");

  // Built before the cases are told apart, then moved into at most one of them, or dropped if the
  // plan doesn't offer the struct's own backtrace.
  TokenStream backtrace_provide =
      quote(kCallSite,
            "if let :: core :: option :: Option :: Some ( backtrace ) = BACKTRACE_OF "
            "{ request . provide_ref :: < :: faultwise :: __private :: Backtrace > ( backtrace ) ; }",
            {{"BACKTRACE_OF", backtrace_of_field(*backtrace)}});

  TokenStream body;
  // The plan must have set `source` whenever `provide_source` is true, as the pointer isn't
  // checked here.
  if (roles.provide_source) {
    const Field* source = roles.source;
    // Matching on `& self . SOURCE_MEMBER` binds `source` as a reference, so nothing is moved out
    // of `self`. A `None` source is skipped and the code after it still runs.
    TokenStream source_provide =
        type_is_option(*source->ty)
            ? quote(located_at(source->member.span()),
                    "if let :: core :: option :: Option :: Some ( source ) = & self . SOURCE_MEMBER "
                    "{ :: faultwise :: __private :: Source ( source ) . faultwise_provide ( request ) ; }",
                    {{"SOURCE_MEMBER", source->member.to_token()}, {"request", request}})
            : quote(located_at(source->member.span()),
                    ":: faultwise :: __private :: Source ( & self . SOURCE_MEMBER ) . faultwise_provide ( "
                    "request ) ;",
                    {{"SOURCE_MEMBER", source->member.to_token()}, {"request", request}});
    TokenStream self_provide;
    if (roles.provide_own_backtrace) self_provide = std::move(backtrace_provide);
    // The import brings `faultwise_provide` into scope, so it is emitted only when the source is
    // asked. The source goes first, ahead of the struct's own backtrace.
    body =
        quote(kCallSite,
              "use :: faultwise :: __private :: FaultwiseProvide as _ ; SOURCE_PROVIDE SELF_PROVIDE",
              {{"SOURCE_PROVIDE", std::move(source_provide)},
               {"SELF_PROVIDE", std::move(self_provide)}});
  } else if (roles.provide_own_backtrace) {
    body = std::move(backtrace_provide);
  }
  return provide_method(std::move(body));
}

// Transparent wins over a display attribute. With neither, the result is empty and no Display impl
// is generated.
TokenStream struct_display_impl(const Struct& s, const RolePlan& roles, const ImplTarget& target) {
  FieldTraits display_traits;
  TokenStream body;
  // The `let` pattern below would shadow the `fmt` parameter if a field had the same name, so the
  // name is chosen from the fields first.
  const Token formatter = formatter_name(s.fields);
  if (const Field* only = roles.transparent) {
    // For a transparent field of generic type `T` this becomes the bound `T : Display`, since the
    // body calls that trait on it.
    display_traits.insert({position_of(s.fields, *only), Trait::Display});
    body = quote(kCallSite, ":: core :: fmt :: Display :: fmt ( & self . ONLY_MEMBER , FORMATTER )",
                 {{"ONLY_MEMBER", only->member.to_token()}, {"FORMATTER", formatter}});
  } else if (s.attrs.display) {
    const Display& d = *s.attrs.display;
    display_traits = d.field_traits;
    // `self` is a reference, so the pattern binds each field by reference under its local name,
    // which the display tokens then use. A message need not mention every field, hence
    // `unused_variables`; a struct without fields gives `let Self { } = self`.
    body =
        quote(kCallSite,
              "USE_AS_DISPLAY # [ allow ( unused_variables , deprecated ) ] let Self PAT = self ; "
              "DISPLAY_TOKENS",
              {{"USE_AS_DISPLAY", use_as_display(d.needs_as_display)},
               {"PAT", fields_pat(s.fields)},
               {"DISPLAY_TOKENS", d.to_tokens(formatter)}});
  } else {
    return {};
  }

  InferredBounds display_bounds;
  insert_display_bounds(display_bounds, s.fields, display_traits);
  // The attribute applies to the function that follows, so it has to come before the method's
  // tokens.
  TokenStream method = quote(kCallSite, "# [ allow ( clippy :: used_underscore_binding ) ]");
  extend(method, fmt_method(formatter, std::move(body)));
  return display_trait_impl(target, display_bounds.augment_where_clause(*s.generics),
                            std::move(method));
}

TokenStream struct_from_impl(const RolePlan& roles, const ImplTarget& target) {
  // Only a field that carries the `#[from]` marker gets a conversion; the null test must come
  // first.
  if (!roles.from || !roles.from->attrs.from) return {};
  // The struct's name alone is the constructor. Tuple structs work too, because Rust lets them be
  // built as `Name { 0 : value }`.
  return from_impl(roles, {target.item}, target);
}

}  // namespace
}  // namespace fw::expand_struct_detail

namespace fw {

// `input` is held by value to the end because the plan points at its fields; moving or changing
// the field list after RolePlan::of would leave those pointers stale and break position_of.
TokenStream impl_struct(Struct input, const Options& options) {
  using namespace expand_struct_detail;
  const ImplTarget target(input.ident, *input.generics);
  const RolePlan roles = RolePlan::of(input);
  ExpansionParts parts;
  // Also fills `parts.error_bounds`, so it must run before assemble reads them.
  TokenStream source_body = struct_source_body(input, roles, parts.error_bounds);
  if (!source_body.empty()) parts.source_method = source_method(std::move(source_body));
  // The two are alternatives: with `provide` the backtrace can be offered through the method,
  // without it a separate impl reads the field.
  if (options.provide)
    parts.provide_method = struct_provide_method(roles);
  else
    parts.backtrace_read = struct_backtrace_read(roles, target);
  parts.display_impl = struct_display_impl(input, roles, target);
  parts.from_impls = struct_from_impl(roles, target);
  return assemble(target, std::move(parts));
}

}  // namespace fw
