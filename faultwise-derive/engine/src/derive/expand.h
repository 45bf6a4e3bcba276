// The generators for structs and enums, and the pieces they share.
#pragma once

#include "derive/ast.h"
#include "derive/generics.h"
#include "derive/options.h"
#include "syntax/ast.h"
#include "syntax/result.h"
#include "tokens/token.h"

namespace fw {

TokenStream impl_struct(Struct input, const Options& options = {});
TokenStream impl_enum(Enum input, const Options& options = {});

// Without `provide` (expand_backtrace_read.cpp): an impl of the runtime's
// `ReadBacktrace` whose method reads the backtrace fields, so that a field
// no `provide` method offers is not reported as never read. Nothing when
// the item has no backtrace field (where it would get no `provide`).
TokenStream struct_backtrace_read(const Struct& s, const SplitGenerics& split, const Ident& item);
TokenStream enum_backtrace_read(const Enum& e, const SplitGenerics& split, const Ident& item);

// Shared pieces of the generators.
inline constexpr Span kCallSite = Span::call_site();
inline TokenTree call_site_word(const char* text) { return TokenTree::ident(text, kCallSite); }
// A user token's location with call-site name resolution: generated code
// quoted at an attribute or field (for the location of its errors) must
// still find `self`, its own locals and `::core` / `::faultwise` as code
// written at the derive does, whatever macro or edition wrote that token.
inline Span located_at(Span user) { return user.resolved_at(kCallSite); }
Ident call_site_ident(const Ident& ident);
TokenStream fields_pat(const std::vector<Field>& fields);
TokenStream use_as_display(bool needs_as_display);
TokenStream from_initializer(const Field& from_field, const Field* backtrace_field,
                             const Ident& source_var);
// The error-trait impl that opens every expansion. A generic item also
// requires `Self : Debug + Display`, added after the bounds the source
// method collected.
TokenStream error_impl(const Generics& generics, const SplitGenerics& split, const Ident& item_ident,
                       InferredBounds error_bounds, TokenStream source_method,
                       TokenStream provide_method);
// `impl From < FROM_TYPE > for ITEM` whose body builds `CONSTRUCTOR { ... }`
// (the struct's name, or `Enum :: Variant`); the impl header points at the
// `#[from]` marker so a conversion error shows there.
TokenStream from_impl(const Field& from_field, const Field* backtrace_field,
                      const TokenStream& constructor, const SplitGenerics& split,
                      const Ident& item_ident);
const Type* type_parameter_of_option(const Type& ty);
bool type_is_option(const Type& ty);
TokenStream unoptional_type(const Type& ty);

}  // namespace fw
