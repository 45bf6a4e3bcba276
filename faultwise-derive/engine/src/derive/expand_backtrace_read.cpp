// For a compiler without `Error::provide`: the backtrace fields are read by
// an impl of the runtime's `ReadBacktrace`, a trait of another crate, whose
// methods the dead-code analysis counts as used although nothing calls
// them. Nothing else changes: a `#[from]` conversion still captures the
// backtrace, and the generated method does nothing when called. No `allow`
// is needed, so a crate that forbids dead code accepts it too.

#include "builder/quote.h"
#include "derive/expand.h"
#include "derive/prop.h"

namespace fw {

namespace {

TokenStream read_impl(const SplitGenerics& split, const Ident& item, TokenStream body) {
  return quote(kCallSite,
               "# [ allow ( unused_qualifications ) ] # [ automatically_derived ] "
               "impl IMPL_GENERICS :: faultwise :: __private :: ReadBacktrace for ITEM_IDENT TY_GENERICS "
               "WHERE_CLAUSE { fn faultwise_read_backtrace ( & self ) { BODY } }",
               {{"IMPL_GENERICS", split.impl_generics},
                {"ITEM_IDENT", item.token()},
                {"TY_GENERICS", split.ty_generics},
                {"WHERE_CLAUSE", split.where_clause},
                {"BODY", std::move(body)}});
}

}  // namespace

// `let _ = self.field;` reads the place without a reference to it (which
// a packed struct would refuse) and without moving out of it.
TokenStream struct_backtrace_read(const Struct& s, const SplitGenerics& split, const Ident& item) {
  const Field* backtrace = backtrace_field(s.fields);
  if (!backtrace) return {};
  return read_impl(split, item,
                   quote(kCallSite, "let _ = self . BACKTRACE_MEMBER ;",
                         {{"BACKTRACE_MEMBER", backtrace->member.to_token()}}));
}

// One arm per variant, so that no arm is unreachable; a field bound in a
// pattern counts as read.
TokenStream enum_backtrace_read(const Enum& e, const SplitGenerics& split, const Ident& item) {
  if (!has_backtrace(e)) return {};
  TokenStream arms;
  for (const Variant& v : e.variants) {
    if (const Field* backtrace = backtrace_field(v.fields)) {
      quote_into(arms, kCallSite,
                 "ITEM_IDENT :: VARIANT_IDENT { BACKTRACE_MEMBER : backtrace , .. } => { let _ = backtrace ; }",
                 {{"ITEM_IDENT", item.token()},
                  {"VARIANT_IDENT", v.ident.token()},
                  {"BACKTRACE_MEMBER", backtrace->member.to_token()}});
    } else {
      quote_into(arms, kCallSite, "ITEM_IDENT :: VARIANT_IDENT { .. } => { }",
                 {{"ITEM_IDENT", item.token()}, {"VARIANT_IDENT", v.ident.token()}});
    }
  }
  return read_impl(split, item,
                   quote(kCallSite, "# [ allow ( deprecated ) ] match self { ARMS }",
                         {{"ARMS", std::move(arms)}}));
}

}  // namespace fw
