// Rules of use of the helper attributes. Each check returns the first
// broken rule it meets, located at the tokens the user wrote (the whole
// attribute, the whole variant or the field's type), so a faulty item
// reports exactly one error.
#include "derive/valid.h"

#include "derive/messages.h"
#include "derive/prop.h"
#include "tokens/str.h"

namespace fw::valid_detail {
namespace {

PassedError at_attr(const Attribute* attr, Str text) { return fail_spanning(attr->range, text); }

}  // namespace
}  // namespace fw::valid_detail

namespace fw {

Status validate(const Input& input) {
  if (input.is_struct()) return validate(input.as_struct());
  return validate(input.as_enum());
}

Status validate(const Struct& s) {
  using namespace valid_detail;
  FW_TRY(check_non_field_attrs(s.attrs, kItem));
  if (s.attrs.transparent) {
    const Field* only = transparent_field(s.fields);
    if (only == nullptr) {
      return at_attr(s.attrs.transparent->attribute, messages::kTransparentNeedsOneField);
    }
    if (const auto& source = only->attrs.source) {
      return at_attr(source->attribute, messages::kTransparentStructSource);
    }
  }
  // `fmt` may stand on an item, but only on an enum.
  if (s.attrs.fmt) return at_attr(s.attrs.fmt->attribute, messages::kFmtOnStruct);
  FW_TRY(check_field_attrs(s.fields));
  for (const Field& f : s.fields) FW_TRY(validate(f));
  return success();
}

Status validate(const Enum& e) {
  FW_TRY(check_non_field_attrs(e.attrs, kItem));
  const bool has_display = fw::has_display(e);
  for (const Variant& v : e.variants) {
    FW_TRY(validate(v));
    if (has_display && !v.attrs.display && !v.attrs.transparent && !v.attrs.fmt) {
      return fail_spanning(v.node->range, messages::kMissingDisplay);
    }
  }
  return success();
}

Status validate(const Variant& v) {
  using namespace valid_detail;
  FW_TRY(check_non_field_attrs(v.attrs, kVariant));
  if (v.attrs.transparent) {
    const Field* only = transparent_field(v.fields);
    if (only == nullptr) {
      return fail_spanning(v.node->range, messages::kTransparentNeedsOneField);
    }
    if (const auto& source = only->attrs.source) {
      return at_attr(source->attribute, messages::kTransparentVariantSource);
    }
  }
  FW_TRY(check_field_attrs(v.fields));
  for (const Field& f : v.fields) FW_TRY(validate(f));
  return success();
}

Status validate(const Field& f) {
  using namespace valid_detail;
  for (const HelperAttr& h : kHelperAttrs) {
    if (h.field_check != FieldCheck::AfterFieldRules || h.may_stand(kField)) continue;
    if (const Attribute* attr = f.attrs.attribute(h.id)) return at_attr(attr, h.misplaced);
  }
  return success();
}

Status check_non_field_attrs(const Attrs& attrs, AttrPlace place) {
  using namespace valid_detail;
  for (const HelperAttr& h : kHelperAttrs) {
    if (h.may_stand(place)) continue;
    if (const Attribute* attr = attrs.attribute(h.id)) return at_attr(attr, h.misplaced);
  }
  if (attrs.transparent) {
    if (attrs.display) {
      return at_attr(attrs.display->attribute, messages::kTransparentAndDisplay);
    }
    if (attrs.fmt) {
      return at_attr(attrs.fmt->attribute, messages::kTransparentAndFmt);
    }
  } else if (attrs.display && attrs.fmt) {
    return at_attr(attrs.display->attribute, messages::kFmtAndDisplay);
  }
  return success();
}

Status check_field_attrs(const Vec<Field>& fields) {
  using namespace valid_detail;
  // The first field that carries each helper attribute.
  const Field* first[kHelperAttrCount] = {};
  bool has_backtrace = false;
  for (const Field& f : fields) {
    for (const HelperAttr& h : kHelperAttrs) {
      if (h.field_check != FieldCheck::InFieldPass) continue;
      const Attribute* attr = f.attrs.attribute(h.id);
      if (attr == nullptr) continue;
      if (!h.may_stand(kField)) return at_attr(attr, h.misplaced);
      const Field*& seen = first[static_cast<std::size_t>(h.id)];
      if (seen != nullptr && h.repeat == AttrRepeat::OncePerFieldList)
        return at_attr(attr, h.duplicate);
      if (seen == nullptr) seen = &f;
    }
    if (f.attrs.backtrace != nullptr || is_backtrace(f)) has_backtrace = true;
  }
  const Field* from = first[static_cast<std::size_t>(HelperAttr::Id::from)];
  const Field* source = first[static_cast<std::size_t>(HelperAttr::Id::source)];
  const Field* backtrace = first[static_cast<std::size_t>(HelperAttr::Id::backtrace)];

  if (from != nullptr && source != nullptr && !(from->member == source->member)) {
    return at_attr(from->attrs.from->attribute, messages::kFromNotOnSource);
  }
  // The From impl builds the value from the source alone, so any other
  // field must be one it fills itself: a backtrace, captured on conversion.
  // A `#[backtrace]` on the source field means the source provides it, so
  // nothing may stand beside the source; otherwise one backtrace field
  // (marked, or found by its type) may. One location field may too.
  if (from != nullptr) {
    const Field* location = location_field(fields);
    for (const Field& f : fields) {
      if (&f != location && is_location(f))
        return fail_spanning(f.ty->range, messages::kDuplicateLocation);
    }
    std::size_t max_fields;
    if (backtrace != nullptr) {
      max_fields = backtrace->member == from->member ? 1 : 2;
    } else {
      max_fields = has_backtrace ? 2 : 1;
    }
    if (location != nullptr) ++max_fields;
    if (fields.size() > max_fields) {
      // A field that was meant to be the location says what its type must be.
      for (const Field& f : fields) {
        if (&f != from && &f != location && f.ty != nullptr && type_resembles_location(*f.ty))
          return fail_spanning(f.ty->range, messages::kLocationType);
      }
      return at_attr(from->attrs.from->attribute, messages::kFromWithOtherFields);
    }
  }
  // A source found by name alone is not tested.
  const Field* tested = source != nullptr ? source : from;
  if (tested != nullptr && tested->ty != nullptr && contains_non_static_lifetime(*tested->ty)) {
    return fail_spanning(tested->ty->range, messages::kNonStaticSourceLifetime);
  }
  return success();
}

// Walks a worklist instead of recursing, so a deeply nested type costs heap,
// not stack. Only the last path segment's angle-bracketed arguments and a
// reference's own lifetime are looked at; tuples, trait objects and the
// rest are not looked inside.
bool contains_non_static_lifetime(const Type& ty) {
  Vec<const Type*> pending{&ty};
  while (!pending.empty()) {
    const Type* t = pending.back();
    pending.pop_back();
    switch (t->kind) {
      case Type::Kind::Path: {
        if (t->path.segments.empty()) break;
        const PathArguments& args = t->path.segments.back().arguments;
        if (args.kind != PathArguments::Kind::AngleBracketed) break;
        for (const GenericArgument& arg : args.args) {
          if (arg.kind == GenericArgument::Kind::Lifetime) {
            if (!lifetime_arg_is_static(arg)) return true;
          } else if (arg.kind == GenericArgument::Kind::Type && arg.type) {
            pending.push_back(arg.type.get());
          }
        }
        break;
      }
      case Type::Kind::Group:
        if (t->elem) pending.push_back(t->elem.get());
        break;
      case Type::Kind::Reference:
        if (t->lifetime && !(t->lifetime->ident.text == "static" && !t->lifetime->ident.raw)) {
          return true;
        }
        break;
      default: break;
    }
  }
  return false;
}

}  // namespace fw
