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

namespace fw::expand_backtrace_read_detail {
namespace {

// Whether the backtrace field is also the source, which `provide` asks and
// does not offer as a backtrace: it is read as it is, not checked as one.
bool is_source(const RolePlan& roles, const Field& backtrace) {
  return roles.source && roles.source->member == backtrace.member;
}

}  // namespace
}  // namespace fw::expand_backtrace_read_detail

namespace fw {

// The field is read as `provide` reads it, through `BacktraceField`, so
// that a field of another type is refused here as it is with `provide`
// (a reference to it, which a packed struct refuses, as `provide` does).
// `let _ = self.field;` reads a source without moving out of it.
TokenStream struct_backtrace_read(const RolePlan& roles, const ImplTarget& target) {
  const Field* backtrace = roles.backtrace;
  if (!backtrace) return {};
  if (expand_backtrace_read_detail::is_source(roles, *backtrace))
    return read_backtrace_trait_impl(target,
                                     quote(kCallSite, "let _ = self . BACKTRACE_MEMBER ;",
                                           {{"BACKTRACE_MEMBER", backtrace->member.to_token()}}));
  return read_backtrace_trait_impl(target,
                                   quote(kCallSite, "let _ = BACKTRACE_OF ;",
                                         {{"BACKTRACE_OF", backtrace_of_field(*backtrace)}}));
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
      TokenStream read = expand_backtrace_read_detail::is_source(variant_roles[i], *backtrace)
                             ? TokenStream{call_site_word("backtrace")}
                             : backtrace_of_binding(*backtrace);
      quote_into(arms, kCallSite,
                 "ITEM_IDENT :: VARIANT_IDENT { BACKTRACE_MEMBER : backtrace , .. } => { let _ = READ ; }",
                 {{"ITEM_IDENT", target.item},
                  {"VARIANT_IDENT", v.ident.token()},
                  {"BACKTRACE_MEMBER", backtrace->member.to_token()},
                  {"READ", std::move(read)}});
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
