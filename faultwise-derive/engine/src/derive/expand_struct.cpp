// The expansion of #[derive(Error)] on a struct: the error trait with its
// `source` and `provide` methods, Display, and From for a `#[from]` field.
//
// Templates are written as the generated Rust reads. Pieces that must point
// at the user's attribute or field are quoted with that span; everything
// else sits at the call site.

#include "builder/quote.h"
#include "derive/expand.h"
#include "derive/generics.h"
#include "derive/prop.h"

namespace fw {

namespace {

TokenStream struct_source_body(const Struct& s, InferredBounds& error_bounds) {
  if (s.attrs.transparent && !s.fields.empty()) {
    const Field& only = s.fields.front();
    if (only.contains_generic)
      error_bounds.insert(only.ty->range.tokens(),
                          quote(kCallSite, ":: faultwise :: __private :: Error"));
    return quote(located_at(s.attrs.transparent->span),
                 ":: faultwise :: __private :: Error :: source ( self . ONLY_MEMBER . as_dyn_error ( ) )",
                 {{"ONLY_MEMBER", only.member.to_token()}});
  }
  if (const Field* source = source_field(s.fields)) {
    if (source->contains_generic)
      error_bounds.insert(unoptional_type(*source->ty),
                          quote(kCallSite, ":: faultwise :: __private :: Error + 'static"));
    TokenStream as_ref;
    if (type_is_option(*source->ty)) as_ref = quote(source->member.span(), ". as_ref ( ) ?");
    TokenStream dyn_error = quote(located_at(source_span(*source)),
                                  "self . SOURCE_MEMBER AS_REF . as_dyn_error ( )",
                                  {{"SOURCE_MEMBER", source->member.to_token()},
                                   {"AS_REF", std::move(as_ref)}});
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
  const TokenTree request = call_site_word("request");

  TokenStream backtrace_provide =
      type_is_option(*backtrace->ty)
          ? quote(kCallSite,
                  "if let :: core :: option :: Option :: Some ( backtrace ) = & self . BACKTRACE_MEMBER "
                  "{ request . provide_ref :: < :: faultwise :: __private :: Backtrace > ( backtrace ) ; }",
                  {{"BACKTRACE_MEMBER", backtrace->member.to_token()}})
          : quote(kCallSite,
                  "request . provide_ref :: < :: faultwise :: __private :: Backtrace > "
                  "( & self . BACKTRACE_MEMBER ) ;",
                  {{"BACKTRACE_MEMBER", backtrace->member.to_token()}});

  TokenStream body;
  if (const Field* source = source_field(s.fields)) {
    TokenStream source_provide =
        type_is_option(*source->ty)
            ? quote(located_at(source->member.span()),
                    "if let :: core :: option :: Option :: Some ( source ) = & self . SOURCE_MEMBER "
                    "{ source . faultwise_provide ( request ) ; }",
                    {{"SOURCE_MEMBER", source->member.to_token()}, {"request", request}})
            : quote(located_at(source->member.span()),
                    "self . SOURCE_MEMBER . faultwise_provide ( request ) ;",
                    {{"SOURCE_MEMBER", source->member.to_token()}, {"request", request}});
    // One field holding both roles is asked once, as the source.
    TokenStream self_provide;
    if (!(source->member == backtrace->member)) self_provide = std::move(backtrace_provide);
    body = quote(kCallSite,
                 "use :: faultwise :: __private :: FaultwiseProvide as _ ; SOURCE_PROVIDE SELF_PROVIDE",
                 {{"SOURCE_PROVIDE", std::move(source_provide)},
                  {"SELF_PROVIDE", std::move(self_provide)}});
  } else {
    body = std::move(backtrace_provide);
  }
  return quote(kCallSite,
               "fn provide < '_request > ( & '_request self , request : & mut :: core :: error :: "
               "Request < '_request > ) { PROVIDE_BODY }",
               {{"PROVIDE_BODY", std::move(body)}});
}

TokenStream struct_display_impl(const Struct& s, const SplitGenerics& split, const Ident& item) {
  std::set<std::pair<std::uint32_t, Trait>> display_traits;
  TokenStream body;
  if (s.attrs.transparent && !s.fields.empty()) {
    display_traits.insert({0, Trait::Display});
    body = quote(kCallSite, ":: core :: fmt :: Display :: fmt ( & self . ONLY_MEMBER , __formatter )",
                 {{"ONLY_MEMBER", s.fields.front().member.to_token()}});
  } else if (s.attrs.display) {
    const Display& d = *s.attrs.display;
    display_traits = d.field_traits;
    body = quote(kCallSite,
                 "USE_AS_DISPLAY # [ allow ( unused_variables , deprecated ) ] let Self PAT = self ; "
                 "DISPLAY_TOKENS",
                 {{"USE_AS_DISPLAY", use_as_display(d.needs_as_display)},
                  {"PAT", fields_pat(s.fields)},
                  {"DISPLAY_TOKENS", d.to_tokens()}});
  } else {
    return {};
  }

  InferredBounds display_bounds;
  for (const auto& [position, trait] : display_traits) {
    if (position >= s.fields.size()) continue;
    const Field& field = s.fields[position];
    if (field.contains_generic) display_bounds.insert(field.ty->range.tokens(), trait_tokens(trait));
  }
  return quote(kCallSite,
               "# [ allow ( unused_qualifications ) ] # [ automatically_derived ] "
               "impl IMPL_GENERICS :: core :: fmt :: Display for ITEM_IDENT TY_GENERICS DISPLAY_WHERE_CLAUSE "
               "{ # [ allow ( clippy :: used_underscore_binding ) ] "
               "fn fmt ( & self , __formatter : & mut :: core :: fmt :: Formatter ) -> :: core :: fmt :: Result "
               "{ DISPLAY_BODY } }",
               {{"IMPL_GENERICS", split.impl_generics},
                {"ITEM_IDENT", item.token()},
                {"TY_GENERICS", split.ty_generics},
                {"DISPLAY_WHERE_CLAUSE", display_bounds.augment_where_clause(*s.generics)},
                {"DISPLAY_BODY", std::move(body)}});
}

TokenStream struct_from_impl(const Struct& s, const SplitGenerics& split, const Ident& item) {
  const Field* from = from_field(s.fields);
  if (!from || !from->attrs.from) return {};
  return from_impl(*from, distinct_backtrace_field(s.fields), {item.token()}, split, item);
}

}  // namespace

TokenStream impl_struct(Struct input, const Options& options) {
  const Ident item = call_site_ident(input.ident);
  const SplitGenerics split = split_for_impl(*input.generics);
  InferredBounds error_bounds;

  TokenStream source_body = struct_source_body(input, error_bounds);
  TokenStream source_method;
  if (!source_body.empty())
    source_method = quote(kCallSite,
                          "fn source ( & self ) -> :: core :: option :: Option < & ( dyn :: faultwise :: "
                          "__private :: Error + 'static ) > { use :: faultwise :: __private :: AsDynError as _ ; "
                          "SOURCE_BODY }",
                          {{"SOURCE_BODY", std::move(source_body)}});
  TokenStream provide_method;
  TokenStream backtrace_read;
  if (options.provide)
    provide_method = struct_provide_method(input);
  else
    backtrace_read = struct_backtrace_read(input, split, item);
  TokenStream display_impl = struct_display_impl(input, split, item);
  TokenStream from_impl = struct_from_impl(input, split, item);

  TokenStream out = error_impl(*input.generics, split, item, std::move(error_bounds),
                               std::move(source_method), std::move(provide_method));
  extend(out, std::move(display_impl));
  extend(out, std::move(from_impl));
  extend(out, std::move(backtrace_read));
  return out;
}

}  // namespace fw
