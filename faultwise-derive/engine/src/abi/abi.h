/* The one boundary between the Rust bridge and the C++ engine.
 *
 * Calls go only from Rust to C++. The bridge flattens the compiler's token
 * stream into an array of records in source order (a group is an OPEN
 * record, its contents, and a CLOSE record) plus one text buffer, calls
 * `faultwise_engine_v2_derive` with what it knows of the compiler
 * (`fw_options`), rebuilds the stream from the records the engine returns,
 * and hands them back with `faultwise_engine_v2_free`.
 *
 * Spans travel as ids into a table the bridge owns; id 0 is the call-site
 * span. An output span is a pair (loc, ctx): loc == ctx means that span
 * itself; otherwise the bridge makes `span[loc].resolved_at(span[ctx])`.
 *
 * Nothing unwinds across this boundary: the engine catches everything and
 * reports it as FW_STATUS_INTERNAL_ERROR with a message.
 *
 * This header is the definition; the bridge (`faultwise-bridge/src/lib.rs`)
 * mirrors it, and `tests/tests/abi.rs` fails when the two differ in a
 * constant, a struct's fields or an entry's signature. The layout is also
 * asserted on both sides (static asserts in abi.cpp, const asserts in the
 * bridge). Change the version in the symbol names with the layout.
 */
#ifndef FAULTWISE_ABI_H
#define FAULTWISE_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define FW_NOEXCEPT noexcept
extern "C" {
#else
#define FW_NOEXCEPT
#endif

enum fw_token_kind {
  FW_OPEN = 0,         /* detail: delimiter */
  FW_CLOSE = 1,        /* detail: delimiter */
  FW_IDENT = 2,        /* detail: 1 when raw (r#), text without the prefix */
  FW_PUNCT = 3,        /* detail: 1 when joint; text: one character */
  FW_LITERAL = 4,      /* text: the literal's source text */
  FW_STRING_VALUE = 5, /* output only: a string literal of this value (text) */
  FW_UNSUFFIXED = 6    /* output only: an unsuffixed integer (decimal text) */
};

enum fw_delimiter { FW_PARENTHESIS = 0, FW_BRACE = 1, FW_BRACKET = 2, FW_NONE = 3 };

/* `detail` of an IDENT written `r#name`, and of a PUNCT joint to the next
 * one; 0 otherwise. */
enum fw_detail { FW_DETAIL_RAW = 1, FW_DETAIL_JOINT = 1 };

typedef struct fw_token {
  uint8_t kind;
  uint8_t detail;
  uint16_t reserved;   /* zero */
  uint32_t text_start; /* byte offset into the text buffer */
  uint32_t text_len;
  uint32_t span_loc;  /* input: the span id; output: location part */
  uint32_t span_ctx;  /* input: equal to span_loc; output: resolution part */
  uint32_t span_open; /* OPEN/CLOSE on input: the delimiters' span ids */
  uint32_t span_close;
} fw_token;

typedef struct fw_output {
  fw_token* tokens;
  size_t token_count;
  char* text;
  size_t text_len;
  char* message; /* internal error text (NUL-terminated), or NULL */
} fw_output;

/* What the derive crate's build script learnt about the compiler; the
 * derive hands it to the bridge, which passes it here. */
enum fw_option_flag {
  FW_OPTION_PROVIDE = 1 /* the unstable `Error::provide` API is available */
};

typedef struct fw_options {
  uint32_t flags; /* fw_option_flag bits; any other bit is refused */
} fw_options;

enum fw_status { FW_STATUS_OK = 0, FW_STATUS_INTERNAL_ERROR = 1 };

/* Runs the derive on one item. Always fills `out` (also on error, with an
 * empty stream and a message); release it with faultwise_engine_v2_free. */
int faultwise_engine_v2_derive(const fw_token* tokens, size_t token_count, const char* text,
                               size_t text_len, fw_options options, fw_output* out) FW_NOEXCEPT;

void faultwise_engine_v2_free(fw_output* out) FW_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif
