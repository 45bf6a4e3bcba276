// The derive's model of the item: a struct or an enum, its variants and
// fields, each with its helper attributes read, and the conversion from
// the parsed derive input (unions are refused there). The roles of fields
// are questions asked of this model (derive/prop.h).
#pragma once

#include <cstdint>

#include "derive/attr.h"
#include "derive/unraw.h"
#include "syntax/result.h"
#include "syntax/tree.h"
#include "tokens/vec.h"

namespace fw {

class ParamsInScope;

enum class ContainerKind {
  Struct,
  TupleStruct,
  UnitStruct,
  StructVariant,
  TupleVariant,
  UnitVariant
};
const char* container_kind_text(ContainerKind k);
ContainerKind container_kind_of_struct(const FieldList& fields);
ContainerKind container_kind_of_variant(const VariantNode& variant);

struct Field {
  const FieldNode* node = nullptr;
  Attrs attrs;
  MemberUnraw member;
  const Type* ty = nullptr;
  bool contains_generic = false;

  // These fill `out`, a fresh value, and return a Status.
  static Status from_node(std::uint32_t position, const FieldNode& node, const ParamsInScope& scope,
                          const Buffer& buf, Field& out);
  static Status multiple_from_node(const FieldList& fields, const ParamsInScope& scope,
                                   const Buffer& buf, Vec<Field>& out);
};

struct Variant {
  const VariantNode* node = nullptr;
  Attrs attrs;
  Ident ident;
  Vec<Field> fields;

  static Status from_node(const VariantNode& node, const ParamsInScope& scope, const Buffer& buf,
                          Variant& out);
};

struct Struct {
  // Moved and freed out of line (ast.cpp): the code is large, and every unit
  // that moves one would compile it again.
  Struct() = default;
  Struct(Struct&&) noexcept;
  Struct& operator=(Struct&&) noexcept = default;
  ~Struct();

  const DeriveInput* node = nullptr;
  Attrs attrs;
  Ident ident;
  const Generics* generics = nullptr;
  Vec<Field> fields;

  static Result<Struct> from_node(const DeriveInput& item);
};

struct Enum {
  // Moved and freed out of line (ast.cpp): the code is large, and every unit
  // that moves one would compile it again.
  Enum() = default;
  Enum(Enum&&) noexcept;
  Enum& operator=(Enum&&) noexcept = default;
  ~Enum();

  const DeriveInput* node = nullptr;
  Attrs attrs;
  Ident ident;
  const Generics* generics = nullptr;
  Vec<Variant> variants;

  static Result<Enum> from_node(const DeriveInput& item);
};

// Exactly one of Struct or Enum: the other stays empty. Not std::variant,
// which costs every unit far more code than a flag.
class Input {
 public:
  static Result<Input> from_node(const DeriveInput& item);
  bool is_struct() const { return is_struct_; }
  Struct& as_struct() { return struct_; }
  Enum& as_enum() { return enum_; }
  const Struct& as_struct() const { return struct_; }
  const Enum& as_enum() const { return enum_; }

 private:
  bool is_struct_ = false;
  Struct struct_;
  Enum enum_;
};

}  // namespace fw
