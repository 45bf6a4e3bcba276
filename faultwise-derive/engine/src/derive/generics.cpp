/*
 * Decides which field types depend on the item's type parameters, gathers trait bounds for types,
 * and writes the item's generics out as token streams for an impl header. A `ParamsInScope` is
 * filled once from the declared parameters and then answers queries through the recursive `crawl`.
 * Bounds go into an `InferredBounds` one pair at a time, and `augment_where_clause` joins them to
 * the item's own predicates without changing either. `split_for_impl` works from the parsed
 * generics alone and knows nothing of inferred bounds.
 */
#include "derive/generics.h"

namespace fw {

ParamsInScope::ParamsInScope(const Generics& generics) {
  for (const GenericParam& p : generics.params)
    if (p.kind == GenericParam::Kind::Type) type_param_names_.push_back(p.ident.text);
}

bool ParamsInScope::contains(const String& name) const {
  for (const String& n : type_param_names_)
    if (n == name) return true;
  return false;
}

bool ParamsInScope::intersects(const Type& ty) const {
  bool found = false;
  crawl(*this, ty, found);
  return found;
}

// Only path types are looked into (through macro fragments): a parameter
// hidden behind a reference, tuple or trait object does not make the field
// generic. The parser bounds the nesting of types, so this recursion is
// bounded too.
void crawl(const ParamsInScope& in_scope, const Type& written, bool& found) {
  const Type& ty = unwrap_groups(written);
  if (ty.kind != Type::Kind::Path) return;
  // In `<T as Trait>::Out` the parameter sits in the self type, so that is crawled and the first
  // path segment is not compared with the names in scope.
  if (ty.qself) {
    if (ty.qself->ty) crawl(in_scope, *ty.qself->ty, found);
  } else if (!ty.path.segments.empty()) {
    // Only a first segment without arguments can name a parameter: `T` and `T::Item` match here,
    // `m::T` does not, and `Vec<T>` is found through its arguments below.
    const PathSegment& first = ty.path.segments.front();
    if (first.arguments.kind == PathArguments::Kind::None && !first.ident.raw &&
        in_scope.contains(first.ident.text))
      found = true;
  }
  for (const PathSegment& seg : ty.path.segments) {
    if (seg.arguments.kind != PathArguments::Kind::AngleBracketed) continue;
    for (const GenericArgument& arg : seg.arguments.args)
      if (arg.kind == GenericArgument::Kind::Type && arg.type) crawl(in_scope, *arg.type, found);
  }
}

void InferredBounds::insert(const TokenStream& ty, const TokenStream& bound) {
  String key = to_text(ty);
  // A binary search over the sorted indices: a wide enum may bound many types.
  std::size_t lo = 0, hi = by_key_.size();
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    if (types_[by_key_[mid]].key < key)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo == by_key_.size() || types_[by_key_[lo]].key != key) {
    // The new index is the size of `types_` before the push, so it must be taken first. Entries
    // are only ever appended, which keeps the indices already stored valid.
    by_key_.insert(by_key_.begin() + static_cast<std::ptrdiff_t>(lo),
                   static_cast<std::uint32_t>(types_.size()));
    types_.push_back(Bounded{std::move(key), ty, {}, {}});
  }
  // Taken after the push, since growing `types_` may move its entries.
  Bounded& entry = types_[by_key_[lo]];
  String bound_key = to_text(bound);
  for (const String& k : entry.bound_keys)
    if (k == bound_key) return;
  entry.bound_keys.push_back(std::move(bound_key));
  // Inserting `Display`, `Debug` and `Display` again for `T` leaves `Display + Debug`: the repeat
  // returned above, before a `+` was written.
  if (!entry.bounds.empty())
    entry.bounds.push_back(Token::punct('+', Spacing::Alone, Span::call_site()));
  extend(entry.bounds, bound);
}

TokenStream InferredBounds::augment_where_clause(const Generics& generics) const {
  TokenStream out;
  std::size_t predicates = 0;
  bool ends_with_comma = false;
  if (generics.where_clause) {
    out = generics.where_clause->range.tokens();
    predicates = generics.where_clause->predicates.size();
    ends_with_comma = generics.where_clause->trailing_comma;
  } else {
    out.push_back(Token::ident("where", Span::call_site()));
  }
  for (const Bounded& entry : types_) {
    // Appended as built: the generators insert only types and trait
    // bounds, which always form a predicate, so reading it back as one
    // would change nothing.
    if (predicates > 0 && !ends_with_comma)
      out.push_back(Token::punct(',', Spacing::Alone, Span::call_site()));
    extend(out, entry.ty);
    out.push_back(Token::punct(':', Spacing::Alone, Span::call_site()));
    extend(out, entry.bounds);
    ++predicates;
    // Appended predicates carry no comma, so the next one must add it: `where T: Clone` with a
    // `Debug` bound on `U` gives `where T : Clone , U : Debug`.
    ends_with_comma = false;
  }
  // Drops a lone `where` when there was nothing to put after it.
  if (predicates == 0) return {};
  return out;
}

SplitGenerics split_for_impl(const Generics& generics) {
  SplitGenerics out;
  if (generics.params.empty()) {
    if (generics.where_clause && !generics.where_clause->predicates.empty())
      out.where_clause = generics.where_clause->range.tokens();
  } else {
    const Span cs = Span::call_site();
    out.impl_generics.push_back(Token::punct('<', Spacing::Alone, cs));
    out.ty_generics.push_back(Token::punct('<', Spacing::Alone, cs));
    bool first = true;
    // Both lists grow in the same call, so arguments stay in step with parameters: the declaration
    // goes to the impl header, the bare name to the type.
    auto add = [&](const GenericParam& p) {
      if (!first) {
        out.impl_generics.push_back(Token::punct(',', Spacing::Alone, cs));
        out.ty_generics.push_back(Token::punct(',', Spacing::Alone, cs));
      }
      first = false;
      extend(out.impl_generics, p.decl.tokens());
      extend(out.ty_generics, p.name.tokens());
    };
    // Lifetimes come first in an impl header whatever the declared order.
    for (const GenericParam& p : generics.params)
      if (p.kind == GenericParam::Kind::Lifetime) add(p);
    for (const GenericParam& p : generics.params)
      if (p.kind != GenericParam::Kind::Lifetime) add(p);
    out.impl_generics.push_back(Token::punct('>', Spacing::Alone, cs));
    out.ty_generics.push_back(Token::punct('>', Spacing::Alone, cs));
    if (generics.where_clause && !generics.where_clause->predicates.empty())
      out.where_clause = generics.where_clause->range.tokens();
  }
  // The comma after each predicate, the last included, lets a caller write its own predicate
  // straight after these, as `fallback_expand` does.
  if (generics.where_clause) {
    for (const WherePredicate& p : generics.where_clause->predicates) {
      extend(out.where_predicates, p.range.tokens());
      out.where_predicates.push_back(Token::punct(',', Spacing::Alone, Span::call_site()));
    }
  }
  return out;
}

bool has_type_params(const Generics& generics) {
  for (const GenericParam& p : generics.params)
    if (p.kind == GenericParam::Kind::Type) return true;
  return false;
}

}  // namespace fw
