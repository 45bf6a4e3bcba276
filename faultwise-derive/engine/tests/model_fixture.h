// A derive input lexed from source text and converted into the model, kept
// alive with the parsed item and buffer it points into, with helpers that
// show where a report points.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "derive/ast.h"
#include "parsed_item.h"
#include "syntax/parse.h"
#include "syntax/result.h"
#include "syntax/tree.h"
#include "tokens/buffer.h"
#include "tokens/lexer.h"

namespace fw::testing {

struct Model : ParsedItem {
  std::optional<Input> input;

  explicit Model(std::string_view src) : ParsedItem(src) {
    if (!item) return;
    Result<Input> converted = Input::from_node(*item);
    if (!converted.ok()) {
      failure = "convert: " + converted.error().text();
      return;
    }
    input.emplace(std::move(converted.value()));
  }

  bool ok() const { return input.has_value(); }
  const Struct& as_struct() const { return input->as_struct(); }
  const Enum& as_enum() const { return input->as_enum(); }

  // The canonical text of the input from the token at `start` through the
  // token at `end` (a group counts whole). Empty when a span is not found.
  std::string text_between(Span start, Span end) const {
    std::uint32_t first = buf->end(), last = buf->end();
    for (std::uint32_t i = 0; i < buf->end(); ++i) {
      const Entry& e = (*buf)[i];
      if (e.kind == Entry::Kind::Close) continue;
      if (e.span == start) {
        first = i;
        break;
      }
    }
    for (std::uint32_t i = buf->end(); i-- > first;) {
      if ((*buf)[i].span == end) {
        last = i;
        break;
      }
    }
    if (first >= buf->end() || last >= buf->end()) return "";
    return to_text(buf->stream(first, last + 1));
  }

  // The text of the single token whose own span is `s`.
  std::string token_text(Span s) const {
    for (std::uint32_t i = 0; i < buf->end(); ++i) {
      const Entry& e = (*buf)[i];
      if (e.kind != Entry::Kind::Close && e.kind != Entry::Kind::Open && e.span == s) {
        return e.text;
      }
    }
    return "";
  }

  std::string where(const ErrorReport& r) const {
    return text_between(r.messages.front().start, r.messages.front().end);
  }
};

}  // namespace fw::testing
