//! Carries one derive call of `faultwise-derive` across the C ABI of its
//! engine (`faultwise-derive/engine/src/abi/abi.h`). Internal to that crate:
//! no API of its own is promised.
//!
//! The compiler's token stream is flattened into records (a group is an OPEN
//! record, its contents, and a CLOSE record) plus one text buffer; spans stay
//! on this side in a table whose ids the records carry. Both directions walk
//! with an explicit stack, so nesting depth costs heap, never call stack.
//!
//! It is a crate of its own so that cargo compiles it while the derive's
//! build script compiles the engine. The proc-macro crate links the engine
//! and hands its two entry points over as an [`Engine`].

extern crate proc_macro;

use core::mem::{align_of, offset_of, size_of};
use std::ffi::{c_char, c_int, CStr};
use std::str::FromStr;

use proc_macro::{token_stream, Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

const FW_OPEN: u8 = 0;
const FW_CLOSE: u8 = 1;
const FW_IDENT: u8 = 2;
const FW_PUNCT: u8 = 3;
const FW_LITERAL: u8 = 4;
const FW_STRING_VALUE: u8 = 5;
const FW_UNSUFFIXED: u8 = 6;

const FW_PARENTHESIS: u8 = 0;
const FW_BRACE: u8 = 1;
const FW_BRACKET: u8 = 2;
const FW_NONE: u8 = 3;

const FW_OPTION_PROVIDE: u32 = 1;

const FW_STATUS_OK: c_int = 0;
const FW_STATUS_INTERNAL_ERROR: c_int = 1;

/// Mirror of `fw_token`.
#[repr(C)]
#[derive(Clone, Copy)]
pub struct FwToken {
    kind: u8,
    detail: u8,
    reserved: u16,
    text_start: u32,
    text_len: u32,
    span_loc: u32,
    span_ctx: u32,
    span_open: u32,
    span_close: u32,
}

/// Mirror of `fw_output`; filled and owned by the engine.
#[repr(C)]
pub struct FwOutput {
    tokens: *mut FwToken,
    token_count: usize,
    text: *mut c_char,
    text_len: usize,
    message: *mut c_char,
}

/// Mirror of `fw_options`.
#[repr(C)]
#[derive(Clone, Copy)]
pub struct FwOptions {
    flags: u32,
}

const _: () = {
    assert!(size_of::<FwToken>() == 28);
    assert!(align_of::<FwToken>() == 4);
    assert!(offset_of!(FwToken, kind) == 0);
    assert!(offset_of!(FwToken, detail) == 1);
    assert!(offset_of!(FwToken, reserved) == 2);
    assert!(offset_of!(FwToken, text_start) == 4);
    assert!(offset_of!(FwToken, text_len) == 8);
    assert!(offset_of!(FwToken, span_loc) == 12);
    assert!(offset_of!(FwToken, span_ctx) == 16);
    assert!(offset_of!(FwToken, span_open) == 20);
    assert!(offset_of!(FwToken, span_close) == 24);
    assert!(size_of::<FwOutput>() == 5 * size_of::<usize>());
    assert!(offset_of!(FwOutput, token_count) == size_of::<usize>());
    assert!(offset_of!(FwOutput, text) == 2 * size_of::<usize>());
    assert!(offset_of!(FwOutput, text_len) == 3 * size_of::<usize>());
    assert!(offset_of!(FwOutput, message) == 4 * size_of::<usize>());
    assert!(size_of::<FwOptions>() == 4);
    assert!(offset_of!(FwOptions, flags) == 0);
};

/// `faultwise_engine_v2_expand`.
pub type ExpandFn = unsafe extern "C" fn(
    tokens: *const FwToken,
    token_count: usize,
    text: *const c_char,
    text_len: usize,
    options: FwOptions,
    out: *mut FwOutput,
) -> c_int;

/// `faultwise_engine_v2_free`.
pub type FreeFn = unsafe extern "C" fn(out: *mut FwOutput);

/// The engine as the proc-macro crate, which links it, hands it over.
pub struct Engine {
    expand: ExpandFn,
    free: FreeFn,
    options: FwOptions,
}

impl Engine {
    /// The engine's two entry points, and whether the compiler has
    /// `Error::provide` (the build script's probe): the derive then writes
    /// `provide` methods.
    ///
    /// # Safety
    /// `expand` and `free` must be the engine's `faultwise_engine_v2_expand`
    /// and `faultwise_engine_v2_free`, or functions keeping their contract.
    pub const unsafe fn new(expand: ExpandFn, free: FreeFn, provide: bool) -> Engine {
        Engine { expand, free, options: FwOptions { flags: if provide { FW_OPTION_PROVIDE } else { 0 } } }
    }
}

/// Runs the engine on one item and returns its output stream.
pub fn expand(engine: &Engine, input: TokenStream) -> TokenStream {
    let flat = Flat::from_stream(input);
    let mut out = FwOutput {
        tokens: core::ptr::null_mut(),
        token_count: 0,
        text: core::ptr::null_mut(),
        text_len: 0,
        message: core::ptr::null_mut(),
    };
    // SAFETY: the pointers and lengths describe live buffers of `flat`; the
    // engine fills `out`, which `Output` hands back to it exactly once.
    let status = unsafe {
        (engine.expand)(
            flat.tokens.as_ptr(),
            flat.tokens.len(),
            flat.text.bytes.as_ptr().cast(),
            flat.text.len,
            engine.options,
            &mut out,
        )
    };
    let out = Output(out, engine.free);
    match status {
        FW_STATUS_OK => flat.rebuild(out.tokens(), out.text()),
        FW_STATUS_INTERNAL_ERROR => internal_error(&out.message()),
        other => internal_error(&format!("unknown engine status {other}")),
    }
}

fn internal_error(message: &str) -> ! {
    panic!("faultwise internal error: {message}")
}

/// Owns the engine's output and frees it on every path, panics included.
struct Output(FwOutput, FreeFn);

impl Output {
    fn tokens(&self) -> &[FwToken] {
        if self.0.tokens.is_null() || self.0.token_count == 0 {
            return &[];
        }
        // SAFETY: the engine allocated `token_count` records at `tokens`.
        unsafe { core::slice::from_raw_parts(self.0.tokens, self.0.token_count) }
    }

    fn text(&self) -> &[u8] {
        if self.0.text.is_null() || self.0.text_len == 0 {
            return &[];
        }
        // SAFETY: the engine allocated `text_len` bytes at `text`.
        unsafe { core::slice::from_raw_parts(self.0.text.cast::<u8>(), self.0.text_len) }
    }

    fn message(&self) -> String {
        if self.0.message.is_null() {
            return "the engine gave no message".to_string();
        }
        // SAFETY: the engine's message is NUL-terminated.
        unsafe { CStr::from_ptr(self.0.message) }.to_string_lossy().into_owned()
    }
}

impl Drop for Output {
    fn drop(&mut self) {
        // SAFETY: filled by the engine's expand, freed only here, by its free.
        unsafe { (self.1)(&mut self.0) }
    }
}

/// The flattened input: records, their text, and the spans they refer to.
struct Flat {
    tokens: Vec<FwToken>,
    text: Text,
    spans: Vec<Span>,
}

/// The input's text: its first `len` bytes, the rest room for what comes
/// next, so that a token's text is copied into place (at opt-level 0 a
/// `String::push_str` costs a few hundred instructions).
struct Text {
    bytes: Vec<u8>,
    len: usize,
}

impl Text {
    /// Appends `value` as it prints.
    fn write(&mut self, value: &dyn core::fmt::Display) {
        if core::fmt::write(self, format_args!("{value}")).is_err() {
            internal_error("a token that does not print");
        }
    }

    fn push_ascii(&mut self, byte: u8) {
        if self.len == self.bytes.len() {
            self.bytes.resize(2 * self.bytes.len(), 0);
        }
        self.bytes[self.len] = byte;
        self.len += 1;
    }
}

impl core::fmt::Write for Text {
    fn write_str(&mut self, s: &str) -> core::fmt::Result {
        let end = self.len + s.len();
        if end > self.bytes.len() {
            self.bytes.resize(end.max(2 * self.bytes.len()), 0);
        }
        self.bytes[self.len..end].copy_from_slice(s.as_bytes());
        self.len = end;
        Ok(())
    }
}

/// A group being rebuilt: where its trees begin on the shared stack, and how
/// to close it.
struct Frame {
    start: usize,
    delimiter: u8,
    span: Span,
}

// The proc-macro is built at opt-level 0 in a user's dev build, so the walks
// below index slices and build enum variants directly: every iterator
// adapter, closure or conversion left in a per-token path stays a call.
impl Flat {
    fn from_stream(input: TokenStream) -> Flat {
        let mut flat = Flat {
            tokens: Vec::with_capacity(256),
            text: Text { bytes: vec![0; 1024], len: 0 },
            spans: Vec::with_capacity(512),
        };
        flat.spans.push(Span::call_site());
        // Each level: the rest of a group's contents, and the index of its
        // OPEN record (none for the item itself).
        let mut stack: Vec<(token_stream::IntoIter, usize)> = vec![(input.into_iter(), usize::MAX)];
        while let Some(top) = stack.last_mut() {
            let Some(tree) = top.0.next() else {
                let open = top.1;
                stack.pop();
                if open != usize::MAX {
                    let mut close = flat.tokens[open];
                    close.kind = FW_CLOSE;
                    flat.tokens.push(close);
                }
                continue;
            };
            match tree {
                TokenTree::Group(group) => {
                    let whole = flat.span_id(group.span());
                    let mut open = flat.record(FW_OPEN, delimiter_code(group.delimiter()), whole);
                    open.span_open = flat.span_id(group.span_open());
                    open.span_close = flat.span_id(group.span_close());
                    flat.tokens.push(open);
                    stack.push((group.stream().into_iter(), flat.tokens.len() - 1));
                }
                TokenTree::Ident(ident) => {
                    let span = flat.span_id(ident.span());
                    let mut record = flat.record(FW_IDENT, 0, span);
                    flat.text.write(&ident);
                    // A raw identifier's text goes without its prefix.
                    let start = record.text_start as usize;
                    let text = &mut flat.text;
                    if text.len - start >= 2 && text.bytes[start] == b'r' && text.bytes[start + 1] == b'#' {
                        text.bytes.copy_within(start + 2..text.len, start);
                        text.len -= 2;
                        record.detail = 1;
                    }
                    record.text_len = index_u32(flat.text.len - start);
                    flat.tokens.push(record);
                }
                TokenTree::Punct(punct) => {
                    let joint = if punct.spacing() == Spacing::Joint { 1 } else { 0 };
                    let span = flat.span_id(punct.span());
                    let mut record = flat.record(FW_PUNCT, joint, span);
                    // Every punctuation character is ASCII.
                    flat.text.push_ascii(punct.as_char() as u8);
                    record.text_len = index_u32(flat.text.len - record.text_start as usize);
                    flat.tokens.push(record);
                }
                TokenTree::Literal(literal) => {
                    let span = flat.span_id(literal.span());
                    let mut record = flat.record(FW_LITERAL, 0, span);
                    flat.text.write(&literal);
                    record.text_len = index_u32(flat.text.len - record.text_start as usize);
                    flat.tokens.push(record);
                }
            }
        }
        flat
    }

    #[inline(always)]
    fn span_id(&mut self, span: Span) -> u32 {
        self.spans.push(span);
        index_u32(self.spans.len() - 1)
    }

    /// A record at `span` whose text, empty so far, starts at the end of the buffer.
    #[inline(always)]
    fn record(&self, kind: u8, detail: u8, span: u32) -> FwToken {
        FwToken {
            kind,
            detail,
            reserved: 0,
            text_start: index_u32(self.text.len),
            text_len: 0,
            span_loc: span,
            span_ctx: span,
            span_open: span,
            span_close: span,
        }
    }

    /// Rebuilds the engine's records into a token stream with this input's spans.
    fn rebuild(&self, tokens: &[FwToken], text: &[u8]) -> TokenStream {
        let spans: &[Span] = &self.spans;
        // Valid as a whole, a record's text needs only its ends checked.
        let whole = core::str::from_utf8(text).ok();
        // Per location, the last context it was resolved at and the result:
        // the engine resolves few pairs, each of them many times.
        let mut resolved_cache = vec![(u32::MAX, Span::call_site()); spans.len()];
        let resolved: &mut [(u32, Span)] = &mut resolved_cache;
        // The trees of all open groups, innermost last.
        let mut trees: Vec<TokenTree> = Vec::with_capacity(tokens.len());
        let mut frames: Vec<Frame> = Vec::new();
        let mut i = 0;
        while i < tokens.len() {
            let token = &tokens[i];
            i += 1;
            let loc = token.span_loc as usize;
            if loc >= spans.len() {
                span_out_of_range(token.span_loc);
            }
            let span = if token.span_loc == token.span_ctx {
                spans[loc]
            } else {
                let ctx = token.span_ctx as usize;
                if ctx >= spans.len() {
                    span_out_of_range(token.span_ctx);
                }
                if resolved[loc].0 == token.span_ctx {
                    resolved[loc].1
                } else {
                    let span = spans[loc].resolved_at(spans[ctx]);
                    resolved[loc] = (token.span_ctx, span);
                    span
                }
            };
            // Groups carry no text; their text fields are not looked at.
            if token.kind == FW_OPEN {
                frames.push(Frame { start: trees.len(), delimiter: token.detail, span });
                continue;
            }
            if token.kind == FW_CLOSE {
                let Some(frame) = frames.pop() else {
                    internal_error("CLOSE record without a matching OPEN");
                };
                if frame.delimiter != token.detail {
                    internal_error("CLOSE record with another delimiter than its OPEN");
                }
                let delimiter = delimiter(frame.delimiter);
                let stream: TokenStream = trees.drain(frame.start..).collect();
                let mut group = Group::new(delimiter, stream);
                group.set_span(frame.span);
                trees.push(TokenTree::Group(group));
                continue;
            }
            // Nearly half the records: one ASCII byte, read without making a `&str`.
            if token.kind == FW_PUNCT
                && token.text_len == 1
                && (token.text_start as usize) < text.len()
                && text[token.text_start as usize] < 0x80
            {
                let spacing = if token.detail == 1 { Spacing::Joint } else { Spacing::Alone };
                let mut punct = Punct::new(text[token.text_start as usize] as char, spacing);
                punct.set_span(span);
                trees.push(TokenTree::Punct(punct));
                continue;
            }
            let text = output_text(token, text, whole);
            match token.kind {
                FW_IDENT if token.detail == 1 => trees.push(TokenTree::Ident(Ident::new_raw(text, span))),
                FW_IDENT => trees.push(TokenTree::Ident(Ident::new(text, span))),
                FW_PUNCT => {
                    let mut chars = text.chars();
                    let (Some(ch), None) = (chars.next(), chars.next()) else {
                        internal_error(&format!("punctuation record with text {text:?}"));
                    };
                    let spacing = if token.detail == 1 { Spacing::Joint } else { Spacing::Alone };
                    let mut punct = Punct::new(ch, spacing);
                    punct.set_span(span);
                    trees.push(TokenTree::Punct(punct));
                }
                FW_LITERAL => match Literal::from_str(text) {
                    Ok(mut literal) => {
                        literal.set_span(span);
                        trees.push(TokenTree::Literal(literal));
                    }
                    // Not one literal token (a negative number, say): lex it as a stream.
                    Err(_) => match TokenStream::from_str(text) {
                        Ok(stream) => {
                            for mut tree in stream {
                                tree.set_span(span);
                                trees.push(tree);
                            }
                        }
                        Err(_) => internal_error(&format!("literal record that does not lex: {text:?}")),
                    },
                },
                FW_STRING_VALUE => {
                    let mut literal = Literal::string(text);
                    literal.set_span(span);
                    trees.push(TokenTree::Literal(literal));
                }
                FW_UNSUFFIXED => {
                    let Ok(value) = text.parse::<u64>() else {
                        internal_error(&format!("unsuffixed integer record with text {text:?}"));
                    };
                    let mut literal = Literal::u64_unsuffixed(value);
                    literal.set_span(span);
                    trees.push(TokenTree::Literal(literal));
                }
                other => internal_error(&format!("unknown record kind {other}")),
            }
        }
        if !frames.is_empty() {
            internal_error("OPEN record without a matching CLOSE");
        }
        trees.into_iter().collect()
    }
}

fn span_out_of_range(id: u32) -> ! {
    internal_error(&format!("span id {id} out of range"))
}

/// The text of a leaf record; `whole` is the buffer when it is valid UTF-8
/// as a whole, so that a record needs only its ends checked.
fn output_text<'a>(token: &FwToken, text: &'a [u8], whole: Option<&'a str>) -> &'a str {
    let start = token.text_start as usize;
    let len = token.text_len as usize;
    if start > text.len() || len > text.len() - start {
        internal_error("record text out of range");
    }
    let end = start + len;
    if let Some(text) = whole.and_then(|whole| whole.get(start..end)) {
        return text;
    }
    match core::str::from_utf8(&text[start..end]) {
        Ok(text) => text,
        Err(_) => internal_error("record text is not UTF-8"),
    }
}

#[inline(always)]
fn index_u32(index: usize) -> u32 {
    if index > u32::MAX as usize {
        internal_error("item too large for the engine");
    }
    index as u32
}

fn delimiter_code(delimiter: Delimiter) -> u8 {
    match delimiter {
        Delimiter::Parenthesis => FW_PARENTHESIS,
        Delimiter::Brace => FW_BRACE,
        Delimiter::Bracket => FW_BRACKET,
        Delimiter::None => FW_NONE,
    }
}

fn delimiter(code: u8) -> Delimiter {
    match code {
        FW_PARENTHESIS => Delimiter::Parenthesis,
        FW_BRACE => Delimiter::Brace,
        FW_BRACKET => Delimiter::Bracket,
        FW_NONE => Delimiter::None,
        other => internal_error(&format!("unknown delimiter {other}")),
    }
}
