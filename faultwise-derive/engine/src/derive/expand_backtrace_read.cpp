// For a compiler without `Error::provide`: the backtrace fields are read by
// an impl of the runtime's `ReadBacktrace`, a trait of another crate, whose
// methods the dead-code analysis counts as used although nothing calls
// them. Nothing else changes: a `#[from]` conversion still captures the
// backtrace, and the generated method does nothing when called. No `allow`
// is needed, so a crate that forbids dead code accepts it too.

#include "builder/quote.h"
#include "derive/expand_helpers.h"
#include "derive/impl_builder.h"
#include "derive/prop.h"

namespace fw {

// `let _ = self.field;` reads the place without a reference to it (which
// a packed struct would refuse) and without moving out of it.
TokenStream struct_backtrace_read(const RolePlan& roles, const ImplTarget& target) {
  const Field* backtrace = roles.backtrace;
  if (!backtrace) return {};
  return read_backtrace_trait_impl(target,
                                   quote(kCallSite, "let _ = self . BACKTRACE_MEMBER ;",
                                         {{"BACKTRACE_MEMBER", backtrace->member.to_token()}}));
}

// One arm per variant, so that no arm is unreachable; a field bound in a
// pattern counts as read.
TokenStream enum_backtrace_read(const Enum& e, const Vec<RolePlan>& variant_roles,
                                const ImplTarget& target) {
  if (!has_backtrace(e)) return {};
  TokenStream arms;
  for (std::size_t i = 0; i < e.variants.size(); ++i) {
    const Variant& v = e.variants[i];
    if (const Field* backtrace = variant_roles[i].backtrace) {
      quote_into(arms, kCallSite,
                 "ITEM_IDENT :: VARIANT_IDENT { BACKTRACE_MEMBER : backtrace , .. } => { let _ = backtrace ; }",
                 {{"ITEM_IDENT", target.item},
                  {"VARIANT_IDENT", v.ident.token()},
                  {"BACKTRACE_MEMBER", backtrace->member.to_token()}});
    } else {
      quote_into(arms, kCallSite, "ITEM_IDENT :: VARIANT_IDENT { .. } => { }",
                 {{"ITEM_IDENT", target.item}, {"VARIANT_IDENT", v.ident.token()}});
    }
  }
  return read_backtrace_trait_impl(target, quote(kCallSite,
                                                 "# [ allow ( deprecated ) ] match self { ARMS }",
                                                 {{"ARMS", std::move(arms)}}));
}

}  // namespace fw
