// Pieces shared by the parser's translation units (parse.cpp for items,
// attributes, generics and expression paths; parse_type.cpp for types,
// type paths, generic arguments and bounds). Not part of the interface.
#pragma once

#include <string_view>

#include "syntax/parse.h"

namespace fw::detail {

// How the generic arguments of a path segment are written: in a type,
// `Vec<T>`, `Vec::<T>` and `Fn(A) -> B`; in an expression only `f::<T>`;
// in an attribute or `pub(in ...)` path never.
enum class PathStyle { Type, Expr, Mod };

inline Ident ident_of(const Entry& e) { return Ident{e.text, e.raw, e.span}; }

// `::` at the current position.
inline bool peek_colon2(const ParseStream& ps) { return ps.peek_punct_seq("::"); }
// A `:` that does not begin `::`.
inline bool peek_single_colon(const ParseStream& ps) {
  return ps.peek_punct(':') && !peek_colon2(ps);
}
// `'` followed by a name.
inline bool peek_lifetime(const ParseStream& ps) {
  return ps.peek_punct('\'') && ps.peek_raw(1).kind == Entry::Kind::Ident;
}

// An ordinary identifier: raw, or not a reserved word.
bool peek_plain_ident(const ParseStream& ps);
// A path segment name: an ordinary identifier or `self`, `Self`, `super`, `crate`.
bool peek_segment_ident(const ParseStream& ps);
inline bool peek_path_start(const ParseStream& ps) {
  return peek_colon2(ps) || peek_segment_ident(ps);
}

// An ordinary identifier, with Rust's message for a keyword in its place.
Result<Ident> parse_plain_ident(ParseStream& ps);

// The recursive parsers fill a node in place and return only a Status:
// a frame then holds no node or Result of its own, which keeps the stack
// needed at the depth limit small. Children are allocated on the heap.

// A type; without `allow_plus` a bare `+` list is not read at the top level.
Status parse_type_into(ParseStream& ps, bool allow_plus, Type& out);
// `::`? segment (`::` segment)*, arguments as `style` allows.
Status parse_path_into(ParseStream& ps, PathStyle style, Path& path);
// Appends `segment (:: segment)*` to `path` (the part after a leading `::`
// or after `<Q as T>::`).
Status parse_path_segments(ParseStream& ps, PathStyle style, Path& path);
// `<Q as Trait>::rest` or `<Q>::rest` at `<`; fills `qself` and `path`,
// whose range starts at `start`.
Status parse_qself_path(ParseStream& ps, PathStyle rest_style, std::optional<QSelf>& qself,
                        Path& path, std::uint32_t start);
// `< args >` or `::< args >`, at the `<` or the `::`.
Status parse_angle_arguments_into(ParseStream& ps, PathArguments& args);

// Bounds separated by `+` (a trailing `+` allowed), as after `T:` or
// `dyn`. Without `allow_plus` only one bound is read.
Status parse_bounds(ParseStream& ps, bool allow_plus, bool require_one);
// `'b + 'c` after `'a:`; possibly empty.
Status parse_lifetime_bounds(ParseStream& ps);
// `<'a, 'b>` of a `for<...>` binder, at the `<`.
Status parse_bound_lifetimes(ParseStream& ps);

}  // namespace fw::detail
