// Generic parameters: which field types mention a type parameter, the
// bounds inferred for them, and the item's generics split for an impl.
#pragma once

#include <cstdint>

#include "syntax/tree.h"
#include "tokens/str.h"
#include "tokens/token.h"
#include "tokens/vec.h"

namespace fw {

class ParamsInScope {
 public:
  explicit ParamsInScope(const Generics& generics);
  // Whether `ty` mentions one of the item's type parameters.
  bool intersects(const Type& ty) const;
  bool contains(const String& name) const;

 private:
  Vec<String> type_param_names_;  // few: searched in order
};
// The walk behind `intersects`: sets `found` when `ty` names a type
// parameter in scope, never resets it.
void crawl(const ParamsInScope& in_scope, const Type& ty, bool& found);

// (type, bound) pairs collected by a generator, deduplicated by textual
// form, kept in first-insertion order.
class InferredBounds {
 public:
  void insert(const TokenStream& ty, const TokenStream& bound);
  // A copy of the item's where-clause (`where` + predicates, or nothing
  // when there are none) with one `TY : BOUNDS` predicate per type appended.
  TokenStream augment_where_clause(const Generics& generics) const;

 private:
  struct Bounded {
    String key;  // the type's canonical text
    TokenStream ty;
    Vec<String> bound_keys;
    TokenStream bounds;  // joined by `+`
  };
  Vec<Bounded> types_;         // in first-insertion order
  Vec<std::uint32_t> by_key_;  // indices into types_, sorted by key
};

// The generics of an item split for an implementation.
struct SplitGenerics {
  TokenStream impl_generics;     // `< 'a , T : Bound , const N : usize >` or nothing
  TokenStream ty_generics;       // `< 'a , T , N >` or nothing
  TokenStream where_clause;      // the item's where-clause as written, or nothing
  TokenStream where_predicates;  // each predicate followed by a comma
};
SplitGenerics split_for_impl(const Generics& generics);
// Whether the item has at least one type parameter.
bool has_type_params(const Generics& generics);

}  // namespace fw
