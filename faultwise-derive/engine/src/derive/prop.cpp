// Field roles. Every answer is recomputed from the model on each call: the
// lists are short, and nothing cached can go stale when the format-string
// expansion rewrites display records during conversion.
#include "derive/prop.h"

namespace fw {

const Field* from_field(const std::vector<Field>& fields) {
  for (const Field& f : fields) {
    if (f.attrs.from) return &f;
  }
  return nullptr;
}

const Field* source_field(const std::vector<Field>& fields) {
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

const Field* backtrace_field(const std::vector<Field>& fields) {
  for (const Field& f : fields) {
    if (f.attrs.backtrace != nullptr) return &f;
  }
  for (const Field& f : fields) {
    if (f.is_backtrace()) return &f;
  }
  return nullptr;
}

const Field* distinct_backtrace_field(const Field* backtrace_field, const Field* from_field) {
  if (backtrace_field == nullptr) return nullptr;
  if (from_field != nullptr && from_field->member == backtrace_field->member) return nullptr;
  return backtrace_field;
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

bool Field::is_backtrace() const { return ty != nullptr && type_is_backtrace(*ty); }

Span Field::source_span() const {
  if (attrs.source) return attrs.source->span;
  if (attrs.from) return attrs.from->span;
  return member.span();
}

const Field* Variant::from_field() const { return fw::from_field(fields); }
const Field* Variant::source_field() const { return fw::source_field(fields); }
const Field* Variant::backtrace_field() const { return fw::backtrace_field(fields); }
const Field* Variant::distinct_backtrace_field() const {
  return fw::distinct_backtrace_field(backtrace_field(), from_field());
}

const Field* Struct::from_field() const { return fw::from_field(fields); }
const Field* Struct::source_field() const { return fw::source_field(fields); }
const Field* Struct::backtrace_field() const { return fw::backtrace_field(fields); }
const Field* Struct::distinct_backtrace_field() const {
  return fw::distinct_backtrace_field(backtrace_field(), from_field());
}

bool Enum::has_source() const {
  for (const Variant& v : variants) {
    if (v.source_field() != nullptr || v.attrs.transparent) return true;
  }
  return false;
}

bool Enum::has_backtrace() const {
  for (const Variant& v : variants) {
    if (v.backtrace_field() != nullptr) return true;
  }
  return false;
}

bool Enum::has_display() const {
  if (attrs.display || attrs.transparent || attrs.fmt) return true;
  for (const Variant& v : variants) {
    if (v.attrs.display || v.attrs.fmt) return true;
  }
  // True for an enum without variants.
  for (const Variant& v : variants) {
    if (!v.attrs.transparent) return false;
  }
  return true;
}

}  // namespace fw
