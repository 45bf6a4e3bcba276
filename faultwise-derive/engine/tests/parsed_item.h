// Source lexed into a buffer, a derive input lexed and parsed from one line
// of source, kept alive together with its buffer, and the marker notation the attribute and model
// tests use to say where a report must point:
//
//   "#[error(fmt «»path)] struct S;"
//
// `«` stands right before the token at the report's start, `»` right before
// the token at its end (a group is marked at its opening delimiter, whose
// position stands for the whole group); the markers are removed before the
// text is lexed.
//
// What the lexer cannot write, an invisible group as a `macro_rules!`
// fragment arrives, is written `⟦ ... ⟧` (each mark a word of its own).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "syntax/cursor.h"
#include "syntax/parse.h"
#include "syntax/result.h"
#include "syntax/tree.h"
#include "tokens/buffer.h"
#include "tokens/lexer.h"

namespace fw::testing {

inline constexpr std::string_view kStartMark = "\u00ab";       // «
inline constexpr std::string_view kEndMark = "\u00bb";         // »
inline constexpr std::string_view kInvisibleOpen = "\u27e6";   // ⟦
inline constexpr std::string_view kInvisibleClose = "\u27e7";  // ⟧

// A copy of `in` in which the words `⟦` and `⟧` open and close invisible
// groups; null when they do not balance.
inline std::unique_ptr<Buffer> with_invisible_groups(const Buffer& in) {
  auto out = std::make_unique<Buffer>();
  for (std::uint32_t i = 0; i < in.end(); ++i) {
    const Entry& e = in[i];
    switch (e.kind) {
      case Entry::Kind::Ident:
        if (e.text == kInvisibleOpen) {
          out->push_open(Delimiter::None, e.span, e.span, e.span);
        } else if (e.text == kInvisibleClose) {
          out->push_close();
        } else {
          out->push_ident(e.text, e.raw, e.span);
        }
        break;
      case Entry::Kind::Punct: out->push_punct(e.text[0], e.spacing, e.span); break;
      case Entry::Kind::Literal: out->push_literal(e.text, e.span); break;
      case Entry::Kind::Open: out->push_open(e.delimiter, e.span, e.span_open, e.span_close); break;
      case Entry::Kind::Close: out->push_close(); break;
      case Entry::Kind::End: break;
    }
  }
  if (!out->finish()) return nullptr;
  return out;
}

struct Marked {
  std::string source;  // without the markers
  std::string start;   // "1:col" of the token after `«`, empty when unmarked
  std::string end;     // "1:col" of the token after `»`

  explicit Marked(std::string_view text) {
    std::uint32_t column = 1;
    for (std::size_t i = 0; i < text.size();) {
      if (text.substr(i, kStartMark.size()) == kStartMark) {
        start = "1:" + std::to_string(column);
        i += kStartMark.size();
      } else if (text.substr(i, kEndMark.size()) == kEndMark) {
        end = "1:" + std::to_string(column);
        i += kEndMark.size();
      } else {
        // Columns count code points: only lead bytes advance.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
        source += text[i++];
      }
    }
  }
};

// Source text lexed into a buffer, with its span table. A source that does
// not lex fails the test and leaves an empty buffer.
struct Lexed {
  SourceMap map;
  std::unique_ptr<Buffer> buf;
  std::string failure;

  explicit Lexed(std::string_view src) {
    LexResult r = lex(src, map);
    EXPECT_TRUE(r.ok()) << src << ": " << r.error;
    if (r.ok()) {
      buf = std::move(r.buffer);
    } else {
      failure = "lex: " + r.error;
      buf = std::make_unique<Buffer>();
      buf->finish();
    }
    if (!buf) return;
    if (src.find(kInvisibleOpen) != std::string_view::npos) {
      buf = with_invisible_groups(*buf);
      if (!buf) {
        failure = "unbalanced invisible groups";
        buf = std::make_unique<Buffer>();
        buf->finish();
      }
    }
  }

  ParseStream stream() const { return ParseStream::top(*buf); }
  std::string text() const { return to_text(buf->stream(0, buf->end())); }
  std::string at(Span s) const { return map.describe(s); }
};

struct ParsedItem : Lexed {
  std::unique_ptr<DeriveInput> item;

  explicit ParsedItem(std::string_view src) : Lexed(src) {
    if (!failure.empty()) return;
    Result<DeriveInput> parsed = parse_derive_input(*buf);
    if (!parsed.ok()) {
      failure = "parse: " + parsed.error().text();
      return;
    }
    item = std::make_unique<DeriveInput>(std::move(parsed.value()));
  }

  bool ok() const { return item != nullptr; }
};

// Checks a one-message report against the expected text and the marked
// start and end.
inline void expect_report(const ParsedItem& p, const ErrorReport& report, const Marked& marked,
                          std::string_view message) {
  ASSERT_EQ(report.messages.size(), 1u);
  EXPECT_EQ(report.text(), message);
  EXPECT_EQ(p.at(report.messages[0].start), marked.start) << "start";
  EXPECT_EQ(p.at(report.messages[0].end), marked.end) << "end";
}

}  // namespace fw::testing
