// The parser's report texts, each written once: the parser and the derive
// give them, the tests compare against them. The derive's own texts are in
// derive/messages.h.
#pragma once

#include "tokens/str.h"

namespace fw::messages {

// Put before a report made at the end of a group or of the input.
inline constexpr const char* kEndOfInput = "unexpected end of input, ";
inline constexpr const char* kUnexpectedToken = "unexpected token";
inline constexpr const char* kNestingTooDeep = "nesting too deep";

// One punctuation token or delimiter that must come next.
inline String expected_punct(char c) { return String("expected `") + c + "`"; }
inline constexpr const char* kExpectedPathSep = "expected `::`";
inline constexpr const char* kExpectedCommaOrGreater = "expected `,` or `>`";
inline constexpr const char* kExpectedSemicolonOrBracket = "expected `;` or `]`";
inline constexpr const char* kExpectedBraceOrSemicolon = "expected `{` or `;`";

// Keywords.
inline constexpr const char* kExpectedItem = "expected one of: `struct`, `enum`, `union`";
inline constexpr const char* kExpectedItemBody = "expected one of: `where`, `{`, `(`, `;`";
inline constexpr const char* kExpectedConst = "expected `const`";
inline constexpr const char* kExpectedFn = "expected `fn`";
inline constexpr const char* kExpectedMutOrConst = "expected `mut` or `const`";

// Names.
inline constexpr const char* kExpectedIdentifier = "expected identifier";
// An identifier of any kind, keywords included.
inline constexpr const char* kExpectedIdent = "expected ident";
inline String keyword_not_identifier(Str keyword) {
  return String("expected identifier, found keyword `") + keyword + "`";
}
inline constexpr const char* kExpectedLifetime = "expected lifetime";
inline constexpr const char* kExpectedLifetimeOrIdentifier = "expected lifetime or identifier";
inline constexpr const char* kExpectedGenericParam =
    "expected one of: lifetime, identifier, `const`";

// Types and expressions.
inline constexpr const char* kExpectedType = "expected type";
inline constexpr const char* kExpectedTraitBound = "expected trait bound";
inline constexpr const char* kExpectedExpression = "expected expression";
inline constexpr const char* kExpectedConstArgument =
    "expected a literal, an identifier or a block";

}  // namespace fw::messages
