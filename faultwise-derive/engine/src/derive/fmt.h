// The format-string shorthand of display attributes: placeholders that name
// fields (`{path}`, `{0:?}`) are rewritten to fresh locals bound to those
// fields, and what each field is formatted with is recorded.
#pragma once

#include "derive/ast.h"
#include "derive/attr.h"
#include "derive/unraw.h"
#include "syntax/cursor.h"
#include "tokens/maybe.h"
#include "tokens/str.h"
#include "tokens/vec.h"

namespace fw {

struct FmtArguments {
  Vec<IdentUnraw> explicit_names;  // in order, without duplicates
  Maybe<TokenStream> first_positional;
};

// Rewrites `display`'s format string and arguments in place: the
// shorthand's expansion, not the derive's (that is `try_expand`).
Status expand_shorthand(Display& display, const Vec<Field>& fields, ContainerKind kind);

FmtArguments explicit_named_args(ParseStream& input);
Result<FmtArguments> try_explicit_named_args(ParseStream& input);
Result<FmtArguments> fallback_explicit_named_args(ParseStream& input);
Str take_int(Str& rest);
Str take_ident(Str& rest);
// The token trees from `begin` up to `end`, two positions of one parse.
TokenStream between(const ParseStream& begin, const ParseStream& end);

}  // namespace fw
