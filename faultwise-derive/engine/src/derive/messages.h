// The derive's report texts, each written once: the attribute reader, the
// validator and the format-string rewriter give them, the tests compare
// against them; helper_attrs.def names each helper attribute's duplicate
// and misplacement texts among them. The parser's texts, which the derive
// gives too, are in syntax/messages.h.
#pragma once

#include "tokens/str.h"

namespace fw::messages {

// The item itself.
inline constexpr const char* kUnion = "union as errors are not supported";

// Reading the helper attributes.
inline constexpr const char* kUnexpectedInAttribute = "unexpected token in attribute";
inline constexpr const char* kErrorWithoutArguments =
    "expected attribute arguments in parentheses: #[error(...)]";
inline constexpr const char* kErrorWithValue = "expected parentheses: #[error(...)]";
inline constexpr const char* kErrorArgumentExpected =
    "expected one of: string literal, `transparent`, `fmt`";
inline constexpr const char* kInvalidStringLiteral = "invalid string literal";
inline constexpr const char* kExpectedUnsuffixedInteger = "expected unsuffixed integer";
inline constexpr const char* kNumberTooLarge = "number too large to fit in target type";

// A helper attribute twice in one attribute list, or (for a field's) in
// one field list.
inline constexpr const char* kDuplicateDisplay = "only one #[error(...)] attribute is allowed";
inline constexpr const char* kDuplicateTransparent = "duplicate #[error(transparent)] attribute";
inline constexpr const char* kDuplicateFmt = "duplicate #[error(fmt = ...)] attribute";
inline constexpr const char* kDuplicateSource = "duplicate #[source] attribute";
inline constexpr const char* kDuplicateBacktrace = "duplicate #[backtrace] attribute";
inline constexpr const char* kDuplicateFrom = "duplicate #[from] attribute";

// A helper attribute where it may not stand.
inline constexpr const char* kFromOffField =
    "not expected here; the #[from] attribute belongs on a specific field";
inline constexpr const char* kSourceOffField =
    "not expected here; the #[source] attribute belongs on a specific field";
inline constexpr const char* kBacktraceOffField =
    "not expected here; the #[backtrace] attribute belongs on a specific field";
inline constexpr const char* kDisplayOnField =
    "not expected here; the #[error(...)] attribute belongs on top of a struct or an enum "
    "variant";
inline constexpr const char* kTransparentOnField =
    "#[error(transparent)] needs to go outside the enum or struct, not on an individual field";

// The rules of use.
inline constexpr const char* kTransparentAndDisplay =
    "cannot have both #[error(transparent)] and a display attribute";
inline constexpr const char* kTransparentAndFmt =
    "cannot have both #[error(transparent)] and #[error(fmt = ...)]";
inline constexpr const char* kFmtAndDisplay =
    "cannot have both #[error(fmt = ...)] and a format arguments attribute";
inline constexpr const char* kTransparentNeedsOneField =
    "#[error(transparent)] requires exactly one field";
inline constexpr const char* kTransparentStructSource =
    "transparent error struct can't contain #[source]";
inline constexpr const char* kTransparentVariantSource =
    "transparent variant can't contain #[source]";
inline constexpr const char* kFmtOnStruct =
    "#[error(fmt = ...)] is only supported in enums; for a struct, handwrite your own Display "
    "impl";
inline constexpr const char* kMissingDisplay = "missing #[error(\"...\")] display attribute";
inline constexpr const char* kFromNotOnSource =
    "#[from] is only supported on the source field, not any other field";
inline constexpr const char* kFromWithOtherFields =
    "deriving From requires no fields other than source and backtrace";
// The location field beside a `#[from]` field, which the conversion fills.
inline constexpr const char* kDuplicateLocation =
    "duplicate location field: #[from] fills only one &'static Location<'static>";
inline constexpr const char* kLocationType =
    "a location field must have the type &'static Location<'static>";
inline constexpr const char* kNonStaticSourceLifetime =
    "non-static lifetimes are not allowed in the source of an error, because std::error::Error "
    "requires the source is dyn Error + 'static";

// Format strings and their arguments.
inline constexpr const char* kUnsupportedExpression = "unsupported expression";
// What a placeholder's number is ambiguous in, by ContainerKind, in its order.
inline constexpr const char* kContainerKinds[] = {
    "struct", "tuple struct", "unit struct", "struct variant", "tuple variant", "unit variant",
};
inline String ambiguous_positional(const char* container_kind) {
  return String("ambiguous reference to positional arguments by number in a ") + container_kind +
         "; change this to a named argument";
}

}  // namespace fw::messages
