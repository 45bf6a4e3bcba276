// Pieces shared by the parser's translation units (parse.cpp for items,
// attributes, generics and expression paths; parse_type.cpp for types,
// type paths, generic arguments and bounds). Not part of the interface.
#pragma once

#include <type_traits>

#include "syntax/parse.h"
#include "tokens/str.h"

namespace fw::detail {

// How the generic arguments of a path segment are written: in a type,
// `Vec<T>`, `Vec::<T>` and `Fn(A) -> B`; in an expression only `f::<T>`;
// in an attribute or `pub(in ...)` path never.
enum class PathStyle { Type, Expr, Mod };

inline Ident ident_of(const Entry& e) { return Ident{Text(e.text), e.raw, e.span}; }

// `::` at the current position.
inline bool peek_colon2(const ParseStream& ps) { return ps.peek_punct_seq("::"); }
// A `:` that does not begin `::`.
inline bool peek_single_colon(const ParseStream& ps) {
  return ps.peek_punct(':') && !peek_colon2(ps);
}
// A fragment that `macro_rules!` substitutes (`$t:ty`, `$p:path`,
// `$l:lifetime`, `$x:literal`, `$e:expr`) reaches the derive as an invisible
// group. Wherever the grammar takes such a piece, a group holding one is
// read as that piece and re-emitted whole, so its spans stay the user's.

// The contents of the invisible group at the current position, looking
// through groups that are all of their parent's contents.
inline ParseStream invisible_contents(const ParseStream& ps) {
  ParseStream c = ps.group_contents();
  while (c.peek_group(Delimiter::None) && c.buffer().skip(c.pos()) == c.end_pos())
    c = c.group_contents();
  return c;
}

// `'` followed by a name, at the current position of `c`.
inline bool peek_bare_lifetime(const ParseStream& c) {
  return c.peek_punct('\'') && c.peek_raw(1).kind == Entry::Kind::Ident;
}
// An invisible group holding exactly one lifetime.
inline bool peek_wrapped_lifetime(const ParseStream& ps) {
  if (!ps.peek_group(Delimiter::None)) return false;
  ParseStream c = invisible_contents(ps);
  return peek_bare_lifetime(c) && c.pos() + 2 == c.end_pos();
}
// A lifetime, written or wrapped.
inline bool peek_lifetime(const ParseStream& ps) {
  return peek_bare_lifetime(ps) || peek_wrapped_lifetime(ps);
}
// Moves past the lifetime at the current position.
inline void bump_lifetime(ParseStream& ps) { ps.bump_n(ps.peek_group(Delimiter::None) ? 1 : 2); }

// An ordinary identifier: raw, or not a reserved word.
bool peek_plain_ident(const ParseStream& ps);
// A path segment name: an ordinary identifier or `self`, `Self`, `super`, `crate`.
bool peek_segment_ident(const ParseStream& ps);
inline bool peek_path_start(const ParseStream& ps) {
  return peek_colon2(ps) || peek_segment_ident(ps) || ps.peek_group(Delimiter::None);
}

// How a comma-separated list ends: at the end of the stream (the contents
// of a group), or at a `>` that closes it and is consumed.
enum class ListEnd { Group, Angle };

// What parse_list calls for each element: any callable taking the stream
// and returning a Status, passed without a template, so that every list
// shares one loop. It refers to the callable, which must outlive it (a
// lambda written in the call does).
class ElemParser {
 public:
  template <class F>
  ElemParser(F&& f)
      : object_(&f), call_([](void* object, ParseStream& ps) -> Status {
          return (*static_cast<std::remove_reference_t<F>*>(object))(ps);
        }) {}
  Status operator()(ParseStream& ps) const { return call_(object_, ps); }

 private:
  void* object_;
  Status (*call_)(void*, ParseStream&);
};

// `elem (, elem)* ,?` up to the list's end; `elem(ps)` reads one element.
// A missing comma is "expected `,`" in a group and "expected `,` or `>`"
// in angle brackets; an unclosed angle list fails in `elem` at the end of
// the stream.
Status parse_list(ParseStream& ps, ListEnd end, ElemParser elem);

// An ordinary identifier, with Rust's message for a keyword in its place.
Result<Ident> parse_plain_ident(ParseStream& ps);

// The recursive parsers fill a node in place and return only a Status:
// a frame then holds no node or Result of its own, which keeps the stack
// a level of nesting takes small. Children are allocated on the heap.

// A type; without `allow_plus` a bare `+` list is not read at the top level.
Status parse_type_into(ParseStream& ps, bool allow_plus, Type& out);
// `::`? segment (`::` segment)*, arguments as `style` allows.
Status parse_path_into(ParseStream& ps, PathStyle style, Path& path);
// Appends `segment (:: segment)*` to `path` (the part after a leading `::`
// or after `<Q as T>::`).
Status parse_path_segments(ParseStream& ps, PathStyle style, Path& path);
// `<Q as Trait>::rest` or `<Q>::rest` at `<`; fills `qself` and `path`,
// whose range starts at `start`.
Status parse_qself_path(ParseStream& ps, PathStyle rest_style, Maybe<QSelf>& qself, Path& path,
                        std::uint32_t start);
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
