// Field roles. Every answer is recomputed from the model on each call: the
// lists are short, and nothing cached can go stale when the format-string
// expansion rewrites display records during conversion.
#include "derive/prop.h"

namespace fw::prop_detail {
namespace {

// The last segment of a path type spelled `Location` with one lifetime
// argument, whichever lifetime that is.
const PathSegment* location_segment(const Type& written) {
  const Type& ty = unwrap_groups(written);
  if (ty.kind != Type::Kind::Path || ty.path.segments.empty()) return nullptr;
  const PathSegment& last = ty.path.segments.back();
  if (last.ident.raw || last.ident.text != "Location") return nullptr;
  const PathArguments& args = last.arguments;
  if (args.kind != PathArguments::Kind::AngleBracketed || args.args.size() != 1) return nullptr;
  if (args.args.front().kind != GenericArgument::Kind::Lifetime) return nullptr;
  return &last;
}

}  // namespace
}  // namespace fw::prop_detail

namespace fw {

const Field* from_field(const Vec<Field>& fields) {
  for (const Field& f : fields) {
    if (f.attrs.from) return &f;
  }
  return nullptr;
}

const Field* source_field(const Vec<Field>& fields) {
  // Both markers are tested together, so whichever comes first wins.
  for (const Field& f : fields) {
    if (f.attrs.from || f.attrs.source) return &f;
  }
  // By name only as written: `r#source` is not the source.
  for (const Field& f : fields) {
    if (f.member.equals_text("source")) return &f;
  }
  return nullptr;
}

const Field* backtrace_field(const Vec<Field>& fields) {
  for (const Field& f : fields) {
    if (f.attrs.backtrace != nullptr) return &f;
  }
  for (const Field& f : fields) {
    if (is_backtrace(f)) return &f;
  }
  return nullptr;
}

const Field* distinct_backtrace_field(const Field* backtrace_field, const Field* from_field) {
  if (backtrace_field == nullptr) return nullptr;
  if (from_field != nullptr && from_field->member == backtrace_field->member) return nullptr;
  return backtrace_field;
}

const Field* distinct_backtrace_field(const Vec<Field>& fields) {
  return distinct_backtrace_field(backtrace_field(fields), from_field(fields));
}

// Looks through macro fragments only: `&Backtrace`, `(Backtrace)` and `Option<Backtrace>`
// are not backtraces, whatever the leading path segments say.
bool type_is_backtrace(const Type& written) {
  const Type& ty = unwrap_groups(written);
  if (ty.kind != Type::Kind::Path || ty.path.segments.empty()) return false;
  const PathSegment& last = ty.path.segments.back();
  return !last.ident.raw && last.ident.text == "Backtrace" &&
         last.arguments.kind == PathArguments::Kind::None;
}

bool is_backtrace(const Field& field) {
  return field.ty != nullptr && type_is_backtrace(*field.ty);
}

bool lifetime_arg_is_static(const GenericArgument& arg) {
  const Range& r = arg.range;
  if (r.buf == nullptr) return false;
  // The name of the lifetime, as written: the identifier after `'`.
  for (std::uint32_t i = r.begin; i < r.end; ++i) {
    const Entry& e = (*r.buf)[i];
    if (e.kind == Entry::Kind::Ident) return !e.raw && e.text == "static";
  }
  return false;
}

bool type_is_location(const Type& written) {
  const Type& ty = unwrap_groups(written);
  if (ty.kind != Type::Kind::Reference || ty.mutability || !ty.elem) return false;
  if (!ty.lifetime || ty.lifetime->ident.raw || ty.lifetime->ident.text != "static") return false;
  const PathSegment* location = prop_detail::location_segment(*ty.elem);
  return location != nullptr && lifetime_arg_is_static(location->arguments.args.front());
}

bool type_resembles_location(const Type& written) {
  const Type& ty = unwrap_groups(written);
  const Type& named = ty.kind == Type::Kind::Reference && ty.elem ? *ty.elem : ty;
  return prop_detail::location_segment(named) != nullptr;
}

bool is_location(const Field& field) {
  return field.ty != nullptr && !field.attrs.from && !field.attrs.source &&
         field.attrs.backtrace == nullptr && type_is_location(*field.ty);
}

const Field* location_field(const Vec<Field>& fields) {
  for (const Field& f : fields) {
    if (is_location(f)) return &f;
  }
  return nullptr;
}

const Field* transparent_field(const Vec<Field>& fields) {
  if (fields.size() == 1) return &fields.front();
  if (fields.size() != 2 || is_location(fields[0]) == is_location(fields[1])) return nullptr;
  return is_location(fields[0]) ? &fields[1] : &fields[0];
}

Span source_span(const Field& field) {
  if (field.attrs.source) return field.attrs.source->span;
  if (field.attrs.from) return field.attrs.from->span;
  return field.member.span();
}

bool has_source(const Enum& e) {
  for (const Variant& v : e.variants) {
    if (source_field(v.fields) != nullptr || v.attrs.transparent) return true;
  }
  return false;
}

bool has_backtrace(const Enum& e) {
  for (const Variant& v : e.variants) {
    if (backtrace_field(v.fields) != nullptr) return true;
  }
  return false;
}

RolePlan RolePlan::of(const Vec<Field>& fields, const Attrs& attrs, Owner owner) {
  RolePlan plan;
  plan.from = from_field(fields);
  plan.source = source_field(fields);
  plan.backtrace = backtrace_field(fields);
  plan.captured_backtrace = distinct_backtrace_field(plan.backtrace, plan.from);
  if (attrs.transparent) plan.transparent = transparent_field(fields);
  plan.location = location_field(fields);

  const Field* backtrace = plan.backtrace;
  const Field* source = plan.source;
  if (backtrace == nullptr) return plan;
  const bool shared = source != nullptr && backtrace->member == source->member;
  if (owner == Owner::Struct) {
    // A struct always asks its source first; one field holding both roles
    // is asked once, as the source.
    plan.provide_source = source != nullptr;
    plan.provide_own_backtrace = !shared;
  } else {
    // A variant asks its source only when its backtrace was found by its
    // type, or is the source itself: a `#[backtrace]` marked beside a
    // source says which backtrace the variant offers, and the source is
    // not asked. Structs and variants have always differed here; keeping
    // both keeps the backtrace every existing error reports. One field in
    // both roles is asked once, as the source, as in a struct: the arm
    // cannot bind one field twice.
    plan.provide_source = source != nullptr && (backtrace->attrs.backtrace == nullptr || shared);
    plan.provide_own_backtrace =
        !shared && !(plan.provide_source && backtrace->attrs.backtrace != nullptr);
  }
  return plan;
}

bool has_display(const Enum& e) {
  if (e.attrs.display || e.attrs.transparent || e.attrs.fmt) return true;
  for (const Variant& v : e.variants) {
    if (v.attrs.display || v.attrs.fmt) return true;
  }
  // True for an enum without variants.
  for (const Variant& v : e.variants) {
    if (!v.attrs.transparent) return false;
  }
  return true;
}

}  // namespace fw
