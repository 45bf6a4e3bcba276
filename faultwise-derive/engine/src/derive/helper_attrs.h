// The helper attributes as one table (helper_attrs.def): their names, how
// each is written, where it may stand, how often, and its reports. The
// reader (`Attrs::get`) and the placement rules (valid.cpp) walk it; a
// test compares its names with the derive's `attributes(...)` list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "derive/messages.h"
#include "tokens/str.h"

namespace fw {

// How a helper attribute is written.
enum class AttrForm : std::uint8_t {
  Bare,           // `#[name]`; `#[name(...)]` and `#[name = ...]` are refused
  BareOrForeign,  // `#[name]`; the other forms belong to another derive and are skipped
  ListString,     // `#[name("...", args...)]`, read into a `Display`
  ListWord,       // `#[name(word)]`
  ListKeyValue,   // `#[name(word = path)]`, read into a `Fmt`
};

// Where a helper attribute may stand, as bits.
enum AttrPlace : std::uint8_t { kItem = 1, kVariant = 2, kField = 4 };

enum class AttrRepeat : std::uint8_t {
  OncePerAttrList,   // once in one item's, variant's or field's attributes
  OncePerFieldList,  // and on one field only of a struct or variant
};

// When a field's use of the attribute is checked against its field list:
// in the pass over the fields that finds repeats (before the rules of
// `#[from]` and the source's lifetime), or after those rules, field by
// field.
enum class FieldCheck : std::uint8_t { InFieldPass, AfterFieldRules };

struct HelperAttr {
  enum class Id : std::uint8_t {
#define FW_HELPER_ATTR(MARKER, ...) MARKER,
#include "derive/helper_attrs.def"
#undef FW_HELPER_ATTR
  };

  Id id;
  Str name;
  AttrForm form;
  Str word;
  std::uint8_t places;
  AttrRepeat repeat;
  FieldCheck field_check;
  const char* duplicate;
  const char* misplaced;

  bool may_stand(AttrPlace place) const { return (places & place) != 0; }
};

inline constexpr HelperAttr kHelperAttrs[] = {
// clang-format off
#define FW_HELPER_ATTR(MARKER, NAME, FORM, WORD, PLACES, REPEAT, FIELD_CHECK, DUPLICATE, MISPLACED) \
  {HelperAttr::Id::MARKER, NAME, AttrForm::FORM, WORD, PLACES, AttrRepeat::REPEAT, \
   FieldCheck::FIELD_CHECK, messages::DUPLICATE, messages::MISPLACED},
// clang-format on
#include "derive/helper_attrs.def"
#undef FW_HELPER_ATTR
};
inline constexpr std::size_t kHelperAttrCount = sizeof(kHelperAttrs) / sizeof(kHelperAttrs[0]);

inline const HelperAttr& helper_attr(HelperAttr::Id id) {
  return kHelperAttrs[static_cast<std::size_t>(id)];
}

}  // namespace fw
