// Syntax tree of a derive input. Every node records the Range of input it
// was read from, so it can be re-emitted exactly as written (with the
// input's spans) and located by an error report; the structure beside the
// range holds only what the derive inspects.
#pragma once

#include <cstdint>

#include "syntax/cursor.h"
#include "tokens/box.h"
#include "tokens/buffer.h"
#include "tokens/maybe.h"
#include "tokens/str.h"
#include "tokens/token.h"
#include "tokens/vec.h"

namespace fw {

struct Ident {
  Text text;  // without a raw prefix; in the expansion's text arena, as a token's

  bool raw = false;
  Span span;

  // The text as written, `r#` included.
  String written() const { return raw ? "r#" + text : text; }
  Token token() const { return Token::ident(text, span, raw); }
};

struct Lifetime {
  Ident ident;  // the name after the apostrophe
  Range range;  // `'` and the name
};

struct Type;
using TypePtr = Box<Type>;

struct GenericArgument {
  enum class Kind { Lifetime, Type, Const, AssocType, AssocConst, Constraint };
  Kind kind = Kind::Type;
  TypePtr type;  // Type: the argument; AssocType: the type after `=`
  Range range;
};

struct PathArguments {
  enum class Kind { None, AngleBracketed, Parenthesized };
  Kind kind = Kind::None;
  Vec<GenericArgument> args;  // AngleBracketed only
  Range range;                // `< ... >` (with a `::` before it when written) or `( ... ) -> R`
};

struct PathSegment {
  Ident ident;
  PathArguments arguments;
};

struct Path {
  bool leading_colon = false;
  Vec<PathSegment> segments;  // never empty once parsed
  Range range;
};

// `<Q as Trait>::rest` or `<Q>::rest`; the trait's segments, when there is
// one, are the first `position` segments of the path.
struct QSelf {
  TypePtr ty;
  std::size_t position = 0;
  bool has_as = false;
};

struct Type {
  // Freed out of line (parse_type.cpp): a type's destructor frees its whole
  // tree, which every unit that drops one would compile again. With the
  // model's out-of-line members, about 2 % of each unit; re-measure: `bench/engine_units.sh 2`.
  Type() = default;
  Type(Type&&) noexcept = default;
  Type& operator=(Type&&) noexcept = default;
  ~Type();

  enum class Kind {
    Path,
    Reference,
    Ptr,
    Slice,
    Array,
    Tuple,
    BareFn,
    ImplTrait,
    TraitObject,
    Never,
    Infer,
    Macro,
    Paren,
    Group
  };
  Kind kind = Kind::Path;
  Range range;
  // Path (and Macro: the macro's path)
  Maybe<QSelf> qself;
  Path path;
  // Reference
  Maybe<Lifetime> lifetime;
  bool mutability = false;
  // Reference, Ptr, Slice, Array, Paren, Group: the inner type
  TypePtr elem;
  // Tuple
  Vec<TypePtr> elems;
};

// The type a macro fragment (`$t:ty`) holds, however deeply wrapped: every
// question asked of a type looks through the invisible groups, while the
// tokens re-emitted keep them.
inline const Type& unwrap_groups(const Type& ty) {
  const Type* t = &ty;
  while (t->kind == Type::Kind::Group && t->elem) t = t->elem.get();
  return *t;
}

// `#[...]`, `#![...]`.
struct Attribute {
  enum class Meta { Path, List, NameValue };
  Range range;  // from `#` through the bracket group
  bool inner = false;
  Path path;
  Meta meta = Meta::Path;
  // List: the argument group (its Open entry in the buffer).
  std::uint32_t list_index = 0;
  Delimiter list_delimiter = Delimiter::Parenthesis;
  Span list_open_span, list_close_span;
  // NameValue: the `=` and what follows it.
  Span eq_span;
  Range value;

  // The tokens inside the argument list; the end of the stream is the
  // list's closing delimiter. List attributes only.
  ParseStream args(const Buffer& buf) const {
    const Entry& e = buf[list_index];
    return ParseStream(buf, list_index + 1, e.match, e.span_close);
  }
  // Exactly one plain identifier equal to `name`, no leading `::`.
  bool path_is(Str name) const {
    return !path.leading_colon && path.segments.size() == 1 && !path.segments[0].ident.raw &&
           path.segments[0].arguments.kind == PathArguments::Kind::None &&
           path.segments[0].ident.text == name;
  }
};

struct GenericParam {
  enum class Kind { Lifetime, Type, Const };
  Kind kind = Kind::Type;
  Ident ident;          // a lifetime's name without the apostrophe
  Range name;           // the name as written (`'a` for a lifetime)
  Range decl;           // attributes, name, bounds / `const N: T`, without `= default`
  Range default_value;  // the tokens after `=`, empty when none
  Range range;          // the whole parameter
};

struct WherePredicate {
  Range range;
};

struct WhereClause {
  Span where_span;
  Range where_token;
  Vec<WherePredicate> predicates;
  bool trailing_comma = false;
  Range range;  // `where` through the last predicate or comma
};

struct Generics {
  Vec<GenericParam> params;
  Range params_range;  // `< ... >`, empty when not written
  Maybe<WhereClause> where_clause;
};

struct FieldNode {
  Vec<Attribute> attrs;
  Range vis;
  Maybe<Ident> ident;  // none for a positional field
  Type ty;
  Range range;
};

struct FieldList {
  enum class Kind { Named, Unnamed, Unit };
  Kind kind = Kind::Unit;
  Vec<FieldNode> fields;
  Range range;  // the brace or parenthesis group; empty for Unit
};

struct VariantNode {
  Vec<Attribute> attrs;
  Ident ident;
  FieldList fields;
  Range discriminant;  // the expression after `=`, empty when none
  Range range;
};

// `#[attrs] vis struct|enum|union Name<...> where ... { body }`.
struct DeriveInput {
  // Moved and freed out of line (parse.cpp): freeing it frees the whole
  // syntax tree, which every unit would compile again (see Type's).
  DeriveInput() = default;
  DeriveInput(DeriveInput&&) noexcept;
  ~DeriveInput();

  enum class Kind { Struct, Enum, Union };
  const Buffer* buf = nullptr;
  Vec<Attribute> attrs;
  Range vis;
  Kind kind = Kind::Struct;
  Ident ident;
  Generics generics;
  FieldList fields;           // Struct, Union
  Vec<VariantNode> variants;  // Enum
  Range range;                // the whole item
};

// A path in expression position, such as the `fmt = path` of an attribute:
// optional outer attributes, optional qualified self, `::<...>` arguments.
struct ExprPath {
  // Made, moved and freed out of line (parse.cpp): the code is large, and
  // every unit that moves one would compile it again (see Type's).
  ExprPath();
  ExprPath(ExprPath&&) noexcept;
  ExprPath& operator=(ExprPath&&) noexcept;
  ~ExprPath();

  Vec<Attribute> attrs;
  Maybe<QSelf> qself;
  Path path;
  Range range;
};

}  // namespace fw
