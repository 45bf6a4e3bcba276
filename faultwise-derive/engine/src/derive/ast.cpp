// Builds the input model from the parsed item, in the order in which its
// errors are reported: the item's attributes, then field by field (variant
// by variant for an enum), each display string right after its fields.
#include "derive/ast.h"

#include "derive/fmt.h"
#include "derive/generics.h"
#include "derive/messages.h"
#include "syntax/parse.h"

namespace fw::ast_detail {
namespace {

// A parsed path holds owned subtrees and is not copyable; a variant's own
// copy of the enum's `fmt = path` is read again from the same attribute,
// which parsed once already and so gives the same path.
Status copy_fmt(const Buffer& buf, const Fmt& fmt, Maybe<Fmt>& out) {
  // Reads the attribute's arguments through a new stream, so parsing starts again at `fmt`.
  // `bump_n(2)` checks nothing: it relies on the first parse having found exactly these two tokens
  // there.
  ParseStream input = fmt.attribute->args(buf);
  input.bump_n(2);  // `fmt =`
  Fmt& copy = out.emplace();
  copy.attribute = fmt.attribute;
  FW_ASSIGN(copy.path, parse_expr_path(input));
  return success();
}

}  // namespace
}  // namespace fw::ast_detail

namespace fw {

Struct::Struct(Struct&&) noexcept = default;
Struct::~Struct() = default;

Enum::Enum(Enum&&) noexcept = default;
Enum::~Enum() = default;

const char* container_kind_text(ContainerKind k) {
  static_assert(sizeof messages::kContainerKinds / sizeof messages::kContainerKinds[0] ==
                static_cast<std::size_t>(ContainerKind::UnitVariant) + 1);
  return messages::kContainerKinds[static_cast<std::size_t>(k)];
}

ContainerKind container_kind_of_struct(const FieldList& fields) {
  switch (fields.kind) {
    case FieldList::Kind::Named: return ContainerKind::Struct;
    case FieldList::Kind::Unnamed: return ContainerKind::TupleStruct;
    case FieldList::Kind::Unit: break;
  }
  // Unit leaves the switch and shares this return with any value outside the enumerators.
  return ContainerKind::UnitStruct;
}

ContainerKind container_kind_of_variant(const VariantNode& variant) {
  switch (variant.fields.kind) {
    case FieldList::Kind::Named: return ContainerKind::StructVariant;
    case FieldList::Kind::Unnamed: return ContainerKind::TupleVariant;
    case FieldList::Kind::Unit: break;
  }
  return ContainerKind::UnitVariant;
}

Result<Input> Input::from_node(const DeriveInput& item) {
  switch (item.kind) {
    case DeriveInput::Kind::Struct: {
      Input input;
      input.is_struct_ = true;
      FW_ASSIGN(input.struct_, Struct::from_node(item));
      return input;
    }
    case DeriveInput::Kind::Enum: {
      Input input;
      FW_ASSIGN(input.enum_, Enum::from_node(item));
      return input;
    }
    case DeriveInput::Kind::Union: break;
  }
  return fail_spanning(item.range, messages::kUnion);
}

Result<Struct> Struct::from_node(const DeriveInput& item) {
  const Buffer& buf = *item.buf;
  Struct s;
  s.node = &item;
  FW_ASSIGN(s.attrs, Attrs::get(buf, item.attrs));
  ParamsInScope scope(item.generics);
  FW_TRY(Field::multiple_from_node(item.fields, scope, buf, s.fields));
  if (s.attrs.display) {
    FW_TRY(expand_shorthand(*s.attrs.display, s.fields, container_kind_of_struct(item.fields)));
  }
  s.ident = item.ident;
  s.generics = &item.generics;
  return s;
}

Result<Enum> Enum::from_node(const DeriveInput& item) {
  const Buffer& buf = *item.buf;
  Enum e;
  e.node = &item;
  FW_ASSIGN(e.attrs, Attrs::get(buf, item.attrs));
  ParamsInScope scope(item.generics);
  e.variants.reserve(item.variants.size());
  for (const VariantNode& node : item.variants) {
    Variant variant;
    FW_TRY(Variant::from_node(node, scope, buf, variant));
    Attrs& attrs = variant.attrs;
    // A variant with no display setting of its own uses the enum's.
    if (!attrs.display && !attrs.transparent && !attrs.fmt) {
      attrs.display = e.attrs.display;
      attrs.transparent = e.attrs.transparent;
      if (e.attrs.fmt) {
        FW_TRY(ast_detail::copy_fmt(buf, *e.attrs.fmt, attrs.fmt));
      }
    }
    if (attrs.display) {
      FW_TRY(expand_shorthand(*attrs.display, variant.fields, container_kind_of_variant(node)));
    }
    e.variants.push_back(std::move(variant));
  }
  e.ident = item.ident;
  e.generics = &item.generics;
  return e;
}

Status Variant::from_node(const VariantNode& node, const ParamsInScope& scope, const Buffer& buf,
                          Variant& v) {
  v.node = &node;
  FW_ASSIGN(v.attrs, Attrs::get(buf, node.attrs));
  v.ident = node.ident;
  return Field::multiple_from_node(node.fields, scope, buf, v.fields);
}

Status Field::multiple_from_node(const FieldList& fields, const ParamsInScope& scope,
                                 const Buffer& buf, Vec<Field>& out) {
  out.reserve(fields.fields.size());
  // Counts from zero in each field list: the two fields of `Short(usize, usize)` become members 0
  // and 1.
  std::uint32_t position = 0;
  for (const FieldNode& node : fields.fields) {
    Field field;
    FW_TRY(Field::from_node(position++, node, scope, buf, field));
    out.push_back(std::move(field));
  }
  return success();
}

Status Field::from_node(std::uint32_t position, const FieldNode& node, const ParamsInScope& scope,
                        const Buffer& buf, Field& f) {
  f.node = &node;
  FW_ASSIGN(f.attrs, Attrs::get(buf, node.attrs));
  f.member = node.ident ? MemberUnraw::named(IdentUnraw(*node.ident))
                        : MemberUnraw::unnamed(position, Span::call_site());
  f.ty = &node.ty;
  f.contains_generic = scope.intersects(node.ty);
  return success();
}

}  // namespace fw
