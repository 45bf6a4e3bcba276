// Reports that more than one stage gives: the attribute reader finds a
// marker twice on one field, the validator a role twice among the fields.
#pragma once

namespace fw::messages {

inline constexpr const char* kDuplicateSource = "duplicate #[source] attribute";
inline constexpr const char* kDuplicateBacktrace = "duplicate #[backtrace] attribute";
inline constexpr const char* kDuplicateFrom = "duplicate #[from] attribute";

}  // namespace fw::messages
