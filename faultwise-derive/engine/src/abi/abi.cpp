// The C entry of the engine. This is the one place where exceptions are
// caught: whatever goes wrong inside (std::bad_alloc included) becomes
// FW_STATUS_INTERNAL_ERROR with a message, never an unwind into Rust.
#include "abi/abi.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "derive/lib.h"
#include "tokens/buffer.h"
#include "tokens/str.h"
#include "tokens/token.h"
#include "tokens/vec.h"

// The same layout the bridge asserts for its mirrors of these structs.
static_assert(sizeof(fw_token) == 28 && alignof(fw_token) == 4,
              "fw_token layout is shared with the bridge");
static_assert(offsetof(fw_token, kind) == 0 && offsetof(fw_token, detail) == 1 &&
              offsetof(fw_token, reserved) == 2 && offsetof(fw_token, text_start) == 4 &&
              offsetof(fw_token, text_len) == 8 && offsetof(fw_token, span_loc) == 12 &&
              offsetof(fw_token, span_ctx) == 16 && offsetof(fw_token, span_open) == 20 &&
              offsetof(fw_token, span_close) == 24);
static_assert(sizeof(fw_output) == 5 * sizeof(size_t),
              "fw_output layout is shared with the bridge");
static_assert(offsetof(fw_output, tokens) == 0 &&
              offsetof(fw_output, token_count) == sizeof(size_t) &&
              offsetof(fw_output, text) == 2 * sizeof(size_t) &&
              offsetof(fw_output, text_len) == 3 * sizeof(size_t) &&
              offsetof(fw_output, message) == 4 * sizeof(size_t));
static_assert(sizeof(fw_options) == 4 && offsetof(fw_options, flags) == 0,
              "fw_options layout is shared with the bridge");

namespace fw::abi_detail {
namespace {

// False for a code that names no delimiter.
bool to_delimiter(uint8_t d, Delimiter& out) {
  switch (d) {
    case FW_PARENTHESIS: out = Delimiter::Parenthesis; return true;
    case FW_BRACE: out = Delimiter::Brace; return true;
    case FW_BRACKET: out = Delimiter::Bracket; return true;
    case FW_NONE: out = Delimiter::None; return true;
    default: return false;
  }
}

uint8_t from_delimiter(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis: return FW_PARENTHESIS;
    case Delimiter::Brace: return FW_BRACE;
    case Delimiter::Bracket: return FW_BRACKET;
    case Delimiter::None: return FW_NONE;
  }
  return FW_NONE;
}

// Reads the bridge's records into a Buffer; an empty string on success,
// else what is wrong with them. Nothing in the records is trusted: every
// pointer, range, code and nesting is checked before it is used.
String read_input(const fw_token* tokens, size_t count, const char* text, size_t text_len,
                  Buffer& buf) {
  if (count > 0 && tokens == nullptr) return "null token array";
  if (text_len > 0 && text == nullptr) return "null text buffer";
  Vec<Delimiter> open;  // delimiters of the groups not yet closed
  if (count < UINT32_MAX) buf.reserve(static_cast<std::uint32_t>(count));
  for (size_t i = 0; i < count; ++i) {
    const fw_token& t = tokens[i];
    if (static_cast<uint64_t>(t.text_start) + t.text_len > text_len)
      return "token text out of range";
    Str s(t.text_len ? text + t.text_start : "", t.text_len);
    Span span = Span::of(t.span_loc);
    Delimiter d = Delimiter::None;
    if ((t.kind == FW_OPEN || t.kind == FW_CLOSE) && !to_delimiter(t.detail, d))
      return "unknown delimiter " + decimal(t.detail);
    switch (t.kind) {
      case FW_OPEN:
        open.push_back(d);
        buf.push_open(d, span, Span::of(t.span_open), Span::of(t.span_close));
        break;
      case FW_CLOSE:
        if (open.empty()) return "unbalanced groups";
        if (open.back() != d) return "group closed with another delimiter";
        open.pop_back();
        buf.push_close();
        break;
      case FW_IDENT:
        if (s.empty()) return "empty identifier";
        buf.push_ident(s, t.detail == FW_DETAIL_RAW, span);
        break;
      case FW_PUNCT:
        if (s.size() != 1) return "punctuation must be one character";
        buf.push_punct(s[0], t.detail == FW_DETAIL_JOINT ? Spacing::Joint : Spacing::Alone, span);
        break;
      case FW_LITERAL:
        if (s.empty()) return "empty literal";
        buf.push_literal(s, span);
        break;
      default: return "unknown token kind";
    }
  }
  if (!buf.finish()) return "unbalanced groups";
  return {};
}

// Writes the output records straight into the arrays handed to the
// bridge, sized by a first walk. One loop with everything in locals: at
// -Og, the level users build the engine at, a helper per record would stay
// a call.
struct Writer {
  fw_token* tokens = nullptr;
  char* text = nullptr;
  std::size_t count = 0, text_len = 0;

  void write(const TokenStream& root) {
    fw_token* out = tokens + count;
    std::size_t at = text_len;
    for (const Token& t : root) {
      fw_token r{};
      r.text_start = static_cast<uint32_t>(at);
      r.span_loc = t.span.loc;
      r.span_ctx = t.span.ctx;
      r.span_open = t.span.loc;
      r.span_close = t.span.loc;
      switch (t.kind) {
        case Token::Kind::Open:
        case Token::Kind::Close:
          r.kind = t.kind == Token::Kind::Open ? FW_OPEN : FW_CLOSE;
          r.detail = from_delimiter(t.delimiter);
          *out++ = r;
          continue;
        case Token::Kind::Ident:
          r.kind = FW_IDENT;
          r.detail = t.raw ? FW_DETAIL_RAW : 0;
          break;
        case Token::Kind::Punct:
          r.kind = FW_PUNCT;
          r.detail = t.spacing == Spacing::Joint ? FW_DETAIL_JOINT : 0;
          break;
        case Token::Kind::Literal:
          r.kind = t.lit_form == Token::LitForm::StringValue  ? FW_STRING_VALUE
                   : t.lit_form == Token::LitForm::Unsuffixed ? FW_UNSUFFIXED
                                                              : FW_LITERAL;
          break;
      }
      const std::size_t n = t.text.size();
      r.text_len = static_cast<uint32_t>(n);
      if (n == 1)
        text[at] = t.text[0];
      else if (n != 0)
        std::memcpy(text + at, t.text.data(), n);
      at += n;
      *out++ = r;
    }
    count = static_cast<std::size_t>(out - tokens);
    text_len = at;
  }
};

// How many text bytes `root` flattens to.
std::size_t text_bytes(const TokenStream& root) {
  std::size_t n = 0;
  for (const Token& t : root) n += t.text.size();
  return n;
}

char* copy_c_string(Str s) {
  char* p = static_cast<char*>(std::malloc(s.size() + 1));
  if (!p) return nullptr;
  std::memcpy(p, s.data(), s.size());
  p[s.size()] = '\0';
  return p;
}

constexpr uint32_t kKnownOptions = FW_OPTION_PROVIDE;

Options read_options(fw_options options) {
  return Options{(options.flags & FW_OPTION_PROVIDE) != 0};
}

int fail(fw_output* out, Str message) {
  out->message = copy_c_string(message);
  return FW_STATUS_INTERNAL_ERROR;
}

}  // namespace
}  // namespace fw::abi_detail

extern "C" int faultwise_engine_v2_derive(const fw_token* tokens, size_t token_count,
                                          const char* text, size_t text_len, fw_options options,
                                          fw_output* out) noexcept {
  if (!out) return FW_STATUS_INTERNAL_ERROR;
  *out = fw_output{};
  if (options.flags & ~fw::abi_detail::kKnownOptions)
    return fw::abi_detail::fail(out, "unknown option flags from the bridge");
  try {
    // The text of every token made below lives until the output is written.
    fw::TextArena arena;
    fw::Buffer buf;
    fw::String problem = fw::abi_detail::read_input(tokens, token_count, text, text_len, buf);
    if (!problem.empty())
      return fw::abi_detail::fail(out, "malformed input from the bridge: " + problem);

    const fw::TokenStream expansion = fw::derive_error(buf, fw::abi_detail::read_options(options));
    const std::size_t count = expansion.size();
    const std::size_t text_bytes = fw::abi_detail::text_bytes(expansion);
    // One more than needed: an empty stream or text still gets a block, as
    // malloc(0) may return null, which would read as out of memory.
    out->tokens = static_cast<fw_token*>(std::malloc(sizeof(fw_token) * (count + 1)));
    out->text = static_cast<char*>(std::malloc(text_bytes + 1));
    if (!out->tokens || !out->text) {
      faultwise_engine_v2_free(out);
      return fw::abi_detail::fail(out, "out of memory");
    }
    fw::abi_detail::Writer w{out->tokens, out->text};
    w.write(expansion);
    out->token_count = w.count;
    out->text_len = w.text_len;
    return FW_STATUS_OK;
  } catch (const std::bad_alloc&) {
    faultwise_engine_v2_free(out);
    return fw::abi_detail::fail(out, "out of memory");
  } catch (const std::exception& e) {
    faultwise_engine_v2_free(out);
    return fw::abi_detail::fail(out, e.what());
  } catch (...) {
    faultwise_engine_v2_free(out);
    return fw::abi_detail::fail(out, "unknown exception");
  }
}

extern "C" void faultwise_engine_v2_free(fw_output* out) noexcept {
  if (!out) return;
  std::free(out->tokens);
  std::free(out->text);
  std::free(out->message);
  *out = fw_output{};
}
