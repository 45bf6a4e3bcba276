#include "derive/generics.h"

namespace fw {

ParamsInScope::ParamsInScope(const Generics& generics) {
  for (const GenericParam& p : generics.params)
    if (p.kind == GenericParam::Kind::Type) type_param_names_.insert(p.ident.text);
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
  if (ty.qself) {
    if (ty.qself->ty) crawl(in_scope, *ty.qself->ty, found);
  } else if (!ty.path.segments.empty()) {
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
  std::string key = to_text(ty);
  auto it = bounds_by_type_.find(key);
  if (it == bounds_by_type_.end()) {
    type_order_.push_back(ty);
    it = bounds_by_type_.emplace(std::move(key), Entry{}).first;
  }
  if (it->second.keys.insert(to_text(bound)).second) it->second.bounds.push_back(bound);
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
    out.push_back(TokenTree::ident("where", Span::call_site()));
  }
  for (const TokenStream& ty : type_order_) {
    const Entry& entry = bounds_by_type_.at(to_text(ty));
    TokenStream pred = ty;
    pred.push_back(TokenTree::punct(':', Spacing::Alone, Span::call_site()));
    for (std::size_t i = 0; i < entry.bounds.size(); ++i) {
      if (i) pred.push_back(TokenTree::punct('+', Spacing::Alone, Span::call_site()));
      extend(pred, entry.bounds[i]);
    }
    // Appended as built: the generators insert only types and trait
    // bounds, which always form a predicate, so reading it back as one
    // would change nothing.
    if (predicates > 0 && !ends_with_comma)
      out.push_back(TokenTree::punct(',', Spacing::Alone, Span::call_site()));
    extend(out, std::move(pred));
    ++predicates;
    ends_with_comma = false;
  }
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
    out.impl_generics.push_back(TokenTree::punct('<', Spacing::Alone, cs));
    out.ty_generics.push_back(TokenTree::punct('<', Spacing::Alone, cs));
    bool first = true;
    auto add = [&](const GenericParam& p) {
      if (!first) {
        out.impl_generics.push_back(TokenTree::punct(',', Spacing::Alone, cs));
        out.ty_generics.push_back(TokenTree::punct(',', Spacing::Alone, cs));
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
    out.impl_generics.push_back(TokenTree::punct('>', Spacing::Alone, cs));
    out.ty_generics.push_back(TokenTree::punct('>', Spacing::Alone, cs));
    if (generics.where_clause && !generics.where_clause->predicates.empty())
      out.where_clause = generics.where_clause->range.tokens();
  }
  if (generics.where_clause) {
    for (const WherePredicate& p : generics.where_clause->predicates) {
      extend(out.where_predicates, p.range.tokens());
      out.where_predicates.push_back(TokenTree::punct(',', Spacing::Alone, Span::call_site()));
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
