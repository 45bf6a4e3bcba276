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
bool is_source(const Vec<Field>& fields, const Field& backtrace) {
  const Field* source = source_field(fields);
  return source && source->member == backtrace.member;
}

}  // namespace
}  // namespace fw::expand_backtrace_read_detail

namespace fw {

// The field is read as `provide` reads it, through `BacktraceField`, so
// that a field of another type is refused here as it is with `provide`.
// `let _ = self.field;` reads a source without moving out of it.
TokenStream struct_backtrace_read(const Struct& s, const ImplTarget& target) {
  const Field* backtrace = backtrace_field(s.fields);
  if (!backtrace) return {};
  if (expand_backtrace_read_detail::is_source(s.fields, *backtrace))
    return read_backtrace_trait_impl(target,
                                     quote(kCallSite, "let _ = self . BACKTRACE_MEMBER ;",
                                           {{"BACKTRACE_MEMBER", backtrace->member.to_token()}}));
  return read_backtrace_trait_impl(target,
                                   quote(kCallSite, "let _ = BACKTRACE_OF ;",
                                         {{"BACKTRACE_OF", backtrace_of_field(*backtrace)}}));
}

// One arm per variant, so that no arm is unreachable; a field bound in a
// pattern counts as read.
TokenStream enum_backtrace_read(const Enum& e, const ImplTarget& target) {
  if (!has_backtrace(e)) return {};
  TokenStream arms;
  for (const Variant& v : e.variants) {
    if (const Field* backtrace = backtrace_field(v.fields)) {
      TokenStream read = expand_backtrace_read_detail::is_source(v.fields, *backtrace)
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
