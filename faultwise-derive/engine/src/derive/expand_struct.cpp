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

TokenStream struct_source_body(const Struct& s, InferredBounds& error_bounds) {
  if (s.attrs.transparent && !s.fields.empty()) {
    const Field& only = s.fields.front();
    insert_transparent_bound(error_bounds, only);
    return quote(located_at(s.attrs.transparent->span),
                 ":: faultwise :: __private :: Error :: source ( :: faultwise :: __private :: Source ( & "
                 "self . ONLY_MEMBER ) AS_DYN_ERROR )",
                 {{"ONLY_MEMBER", only.member.to_token()},
                  {"AS_DYN_ERROR", as_dyn_error_call(only)}});
  }
  if (const Field* source = source_field(s.fields)) {
    insert_source_bound(error_bounds, *source);
    const Span at = located_at(source_span(*source));
    // `Source` takes a reference to the error: `&self.field`, the field
    // itself when it is a `&'static E`, and an `Option`'s `as_ref()?`,
    // through one more `*` when that is a `&&E`.
    const bool by_reference = source_is_reference(*source->ty);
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

TokenStream struct_provide_method(const Struct& s) {
  const Field* backtrace = backtrace_field(s.fields);
  if (!backtrace) return {};
  // The word `request` in these templates is the call-site parameter, also
  // inside pieces that are quoted at a field's span.
  const Token request = call_site_word("request");

  TokenStream backtrace_provide =
      quote(kCallSite,
            "if let :: core :: option :: Option :: Some ( backtrace ) = BACKTRACE_OF "
            "{ request . provide_ref :: < :: faultwise :: __private :: Backtrace > ( backtrace ) ; }",
            {{"BACKTRACE_OF", backtrace_of_field(*backtrace)}});

  TokenStream body;
  if (const Field* source = source_field(s.fields)) {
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
    // One field holding both roles is asked once, as the source.
    TokenStream self_provide;
    if (!(source->member == backtrace->member)) self_provide = std::move(backtrace_provide);
    body =
        quote(kCallSite,
              "use :: faultwise :: __private :: FaultwiseProvide as _ ; SOURCE_PROVIDE SELF_PROVIDE",
              {{"SOURCE_PROVIDE", std::move(source_provide)},
               {"SELF_PROVIDE", std::move(self_provide)}});
  } else {
    body = std::move(backtrace_provide);
  }
  return provide_method(std::move(body));
}

TokenStream struct_display_impl(const Struct& s, const ImplTarget& target) {
  FieldTraits display_traits;
  TokenStream body;
  if (s.attrs.transparent && !s.fields.empty()) {
    display_traits.insert({0, Trait::Display});
    body =
        quote(kCallSite, ":: core :: fmt :: Display :: fmt ( & self . ONLY_MEMBER , __formatter )",
              {{"ONLY_MEMBER", s.fields.front().member.to_token()}});
  } else if (s.attrs.display) {
    const Display& d = *s.attrs.display;
    display_traits = d.field_traits;
    body =
        quote(kCallSite,
              "USE_AS_DISPLAY # [ allow ( unused_variables , deprecated ) ] let Self PAT = self ; "
              "DISPLAY_TOKENS",
              {{"USE_AS_DISPLAY", use_as_display(d.needs_as_display)},
               {"PAT", fields_pat(s.fields)},
               {"DISPLAY_TOKENS", d.to_tokens()}});
  } else {
    return {};
  }

  InferredBounds display_bounds;
  insert_display_bounds(display_bounds, s.fields, display_traits);
  TokenStream method = quote(kCallSite, "# [ allow ( clippy :: used_underscore_binding ) ]");
  extend(method, fmt_method(std::move(body)));
  return display_trait_impl(target, display_bounds.augment_where_clause(*s.generics),
                            std::move(method));
}

TokenStream struct_from_impl(const Struct& s, const ImplTarget& target) {
  const Field* from = from_field(s.fields);
  if (!from || !from->attrs.from) return {};
  return from_impl(*from, distinct_backtrace_field(s.fields), {target.item}, target);
}

}  // namespace
}  // namespace fw::expand_struct_detail

namespace fw {

TokenStream impl_struct(Struct input, const Options& options) {
  const ImplTarget target(input.ident, *input.generics);
  ExpansionParts parts;
  TokenStream source_body = expand_struct_detail::struct_source_body(input, parts.error_bounds);
  if (!source_body.empty()) parts.source_method = source_method(std::move(source_body));
  if (options.provide)
    parts.provide_method = expand_struct_detail::struct_provide_method(input);
  else
    parts.backtrace_read = struct_backtrace_read(input, target);
  parts.display_impl = expand_struct_detail::struct_display_impl(input, target);
  parts.from_impls = expand_struct_detail::struct_from_impl(input, target);
  return assemble(target, std::move(parts));
}

}  // namespace fw
