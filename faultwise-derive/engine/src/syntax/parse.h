// A recursive-descent parser for the Rust syntax a derive needs: the derive
// input, attributes, generics, where-clauses, types in the full grammar and
// paths in expression form. Errors are made at the stream's current
// position (ParseStream::error); recursion is bounded by ParseStream's stack
// budget, so absurdly nested input fails cleanly.
#pragma once

#include "syntax/cursor.h"
#include "syntax/result.h"
#include "syntax/tree.h"
#include "tokens/str.h"
#include "tokens/vec.h"

namespace fw {

// The whole buffer as a derive input; a token left over after the item
// fails with "unexpected token".
Result<DeriveInput> parse_derive_input(const Buffer& buf);
// The item's attributes, name and generics with its where-clause, its
// fields and variants left unread: what the impls of a refused item need
// when its body is what could not be read.
Result<DeriveInput> parse_derive_header(const Buffer& buf);

Result<Vec<Attribute>> parse_outer_attrs(ParseStream& ps);
Result<Type> parse_type(ParseStream& ps);
// A type in which a bare `+` list of bounds is not allowed at the top level.
Result<Type> parse_type_no_plus(ParseStream& ps);
Result<ExprPath> parse_expr_path(ParseStream& ps);
// `::< ... >` when the next token is `::`; nothing otherwise.
Result<PathArguments> parse_opt_turbofish(ParseStream& ps);
Result<Generics> parse_generics(ParseStream& ps);  // `< ... >` only, no where-clause
Result<Maybe<WhereClause>> parse_where_clause(ParseStream& ps);
Result<WherePredicate> parse_where_predicate(ParseStream& ps);
// One identifier of any kind, keywords and raw identifiers included;
// "expected ident" otherwise.
Result<Ident> parse_ident_any(ParseStream& ps);
// `'name`.
Result<Lifetime> parse_lifetime(ParseStream& ps);

// Whether `text` cannot be read as an ordinary identifier (the 52 reserved
// words, `_` included).
bool is_reserved_word(Str text);

}  // namespace fw
