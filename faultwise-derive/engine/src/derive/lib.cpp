#include "derive/lib.h"

#include "derive/driver.h"
#include "derive/fallback.h"
#include "syntax/messages.h"
#include "syntax/parse.h"

namespace fw {

TokenStream derive_error(const Buffer& input, const Options& options) {
  Result<DeriveInput> item = parse_derive_input(input);
  if (item.ok()) return derive(item.value(), options);
  // The compiler has read the item, so a failed parse is either syntax the
  // parser does not know, reported alone, or a field type too deep for the
  // stack: its item still gets the minimal impls when the header can be
  // read, so that its uses report nothing more.
  if (item.error().text() == messages::kNestingTooDeep) {
    Result<DeriveInput> header = parse_derive_header(input);
    if (header.ok()) return fallback_expand(header.value(), item.error());
  }
  return item.error().render();
}

}  // namespace fw
