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
//! build script compiles the engine. The engine's entry points are declared
//! here, once; the proc-macro crate links the engine.

extern crate proc_macro;

use core::mem::{align_of, offset_of, size_of};
use std::ffi::{c_char, c_int, CStr};
use std::str::FromStr;

use proc_macro::{token_stream, Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

// The numbers and records of `abi.h`, by the same names (the records in
// camel case); `tests/tests/abi.rs` fails when the two differ.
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

const FW_DETAIL_RAW: u8 = 1;
const FW_DETAIL_JOINT: u8 = 1;

const FW_OPTION_PROVIDE: u32 = 1;

const FW_STATUS_OK: c_int = 0;
const FW_STATUS_INTERNAL_ERROR: c_int = 1;

/// Mirror of `fw_token`. Its `detail` byte means one thing per kind; read
/// it through the accessors, which say which.
#[repr(C)]
#[derive(Clone, Copy)]
struct FwToken {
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
struct FwOutput {
    tokens: *mut FwToken,
    token_count: usize,
    text: *mut c_char,
    text_len: usize,
    message: *mut c_char,
}

/// Mirror of `fw_options`.
#[repr(C)]
#[derive(Clone, Copy)]
struct FwOptions {
    flags: u32,
}

impl FwToken {
    /// OPEN and CLOSE: the delimiter, as an `fw_delimiter` code.
    #[inline(always)]
    fn delimiter_code(&self) -> u8 {
        self.detail
    }

    /// IDENT: whether it is raw; its text is without the prefix.
    #[inline(always)]
    fn is_raw(&self) -> bool {
        self.detail == FW_DETAIL_RAW
    }

    /// PUNCT: how it stands to the next punctuation.
    #[inline(always)]
    fn spacing(&self) -> Spacing {
        if self.detail == FW_DETAIL_JOINT {
            Spacing::Joint
        } else {
            Spacing::Alone
        }
    }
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

// The engine's two entry points, as `abi.h` declares them. The derive
// crate links the engine.
extern "C" {
    fn faultwise_engine_v2_derive(
        tokens: *const FwToken,
        token_count: usize,
        text: *const c_char,
        text_len: usize,
        options: FwOptions,
        out: *mut FwOutput,
    ) -> c_int;
    fn faultwise_engine_v2_free(out: *mut FwOutput);
}

/// Runs the engine on one item and returns its output stream. `provide`:
/// whether the compiler has `Error::provide` (the derive's build script
/// probes it); the derive then writes `provide` methods.
pub fn derive(provide: bool, input: TokenStream) -> TokenStream {
    let options = FwOptions { flags: if provide { FW_OPTION_PROVIDE } else { 0 } };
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
        faultwise_engine_v2_derive(
            flat.tokens.as_ptr(),
            flat.tokens.len(),
            flat.text.bytes.as_ptr().cast(),
            flat.text.len,
            options,
            &mut out,
        )
    };
    let out = Output(out);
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
struct Output(FwOutput);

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
        // SAFETY: filled by the engine's derive, freed only here, by its free.
        unsafe { faultwise_engine_v2_free(&mut self.0) }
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
        // The rest of the innermost group's contents (or of the item's) and
        // the index of its OPEN record (none for the item), then the same for
        // the groups around it.
        let mut trees = input.into_iter();
        let mut open = usize::MAX;
        let mut outer: Vec<(token_stream::IntoIter, usize)> = Vec::new();
        loop {
            let Some(tree) = trees.next() else {
                if open != usize::MAX {
                    let mut close = flat.tokens[open];
                    close.kind = FW_CLOSE;
                    flat.tokens.push(close);
                }
                let Some(level) = outer.pop() else {
                    break;
                };
                (trees, open) = level;
                continue;
            };
            match tree {
                TokenTree::Group(group) => {
                    let whole = flat.span_id(group.span());
                    let mut record = flat.record(FW_OPEN, delimiter_code(group.delimiter()), whole);
                    record.span_open = flat.span_id(group.span_open());
                    record.span_close = flat.span_id(group.span_close());
                    flat.tokens.push(record);
                    outer.push((core::mem::replace(&mut trees, group.stream().into_iter()), open));
                    open = flat.tokens.len() - 1;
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
                        record.detail = FW_DETAIL_RAW;
                    }
                    record.text_len = index_u32(flat.text.len - start);
                    flat.tokens.push(record);
                }
                TokenTree::Punct(punct) => {
                    let joint = if punct.spacing() == Spacing::Joint { FW_DETAIL_JOINT } else { 0 };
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
    ///
    /// A group's stream is made at its CLOSE record, from its direct
    /// children: each leaf straight from its record, each child group (made
    /// at its own CLOSE, before) from a stack of finished ones. No leaf
    /// waits in a `Vec` of ours: at opt-level 0 a push and the `Drain` into
    /// `from_iter` cost more than making the tree.
    fn rebuild(&self, tokens: &[FwToken], text: &[u8]) -> TokenStream {
        // Valid as a whole, a record's text needs only its ends checked.
        let Ok(text) = core::str::from_utf8(text) else {
            internal_error("record text is not UTF-8");
        };
        let mut rebuild = Rebuild {
            tokens,
            text,
            spans: &self.spans,
            resolved_index: vec![0; self.spans.len()],
            resolved: Vec::new(),
            finished: Vec::new(),
            pending: Vec::new(),
        };
        let mut open: Vec<Open> = Vec::new();
        // Records inside the finished child groups of the innermost open group.
        let mut inner = 0;
        let mut i = 0;
        while i < tokens.len() {
            let kind = tokens[i].kind;
            // A leaf waits for its group's CLOSE.
            if kind > FW_CLOSE {
                i += 1;
                continue;
            }
            if kind == FW_OPEN {
                open.push(Open { record: i, first_finished: rebuild.finished.len(), inner });
                inner = 0;
            } else {
                // Its span is not used, but checked as every other record's.
                rebuild.check_span(&tokens[i]);
                let Some(frame) = open.pop() else {
                    internal_error("CLOSE record without a matching OPEN");
                };
                let open_token = &tokens[frame.record];
                if open_token.delimiter_code() != tokens[i].delimiter_code() {
                    internal_error("CLOSE record with another delimiter than its OPEN");
                }
                let delimiter = delimiter(open_token.delimiter_code());
                let span = rebuild.span(open_token);
                let stream = TokenStream::from_iter(Children {
                    children: i - frame.record - 1 - inner,
                    rebuild: &mut rebuild,
                    next: frame.record + 1,
                    end: i,
                    group: frame.first_finished,
                });
                rebuild.finished.truncate(frame.first_finished);
                let mut group = Group::new(delimiter, stream);
                group.set_span(span);
                rebuild.finished.push(Finished { group: Some(group), close: i });
                // All of the group's records but the one tree it is to its parent.
                inner = frame.inner + (i - frame.record);
            }
            i += 1;
        }
        if !open.is_empty() {
            internal_error("OPEN record without a matching CLOSE");
        }
        TokenStream::from_iter(Children {
            children: tokens.len() - inner,
            rebuild: &mut rebuild,
            next: 0,
            end: tokens.len(),
            group: 0,
        })
    }
}

/// An OPEN record whose CLOSE is not reached yet.
struct Open {
    record: usize,
    /// How many finished groups there were at the OPEN: the group's
    /// children are the ones after.
    first_finished: usize,
    /// Its parent's count of records inside finished child groups.
    inner: usize,
}

/// A finished group, until its parent takes it, and its CLOSE record, where
/// the parent's children go on.
struct Finished {
    group: Option<Group>,
    close: usize,
}

/// What every group's children are made from.
struct Rebuild<'a> {
    tokens: &'a [FwToken],
    text: &'a str,
    spans: &'a [Span],
    /// Per location, 1 + the index in `resolved` of the last context it
    /// was resolved at and the result (0: none yet): the engine resolves few
    /// pairs, each of them many times.
    resolved_index: Vec<u32>,
    resolved: Vec<(u32, Span)>,
    /// Finished groups not yet taken by their parent, innermost last.
    finished: Vec<Finished>,
    /// Trees made by `Children::next` but not yet returned, last first.
    pending: Vec<TokenTree>,
}

impl Rebuild<'_> {
    #[inline(always)]
    fn check_span(&self, token: &FwToken) {
        if token.span_loc as usize >= self.spans.len() {
            span_out_of_range(token.span_loc);
        }
        if token.span_ctx as usize >= self.spans.len() {
            span_out_of_range(token.span_ctx);
        }
    }

    /// The span of a record, resolved at its context if that is another.
    fn span(&mut self, token: &FwToken) -> Span {
        let loc = token.span_loc as usize;
        let ctx = token.span_ctx as usize;
        let spans = self.spans;
        self.check_span(token);
        if loc == ctx {
            return spans[loc];
        }
        let index = self.resolved_index[loc] as usize;
        if index != 0 {
            let last = &mut self.resolved[index - 1];
            if last.0 != token.span_ctx {
                *last = (token.span_ctx, spans[loc].resolved_at(spans[ctx]));
            }
            return last.1;
        }
        let span = spans[loc].resolved_at(spans[ctx]);
        self.resolved.push((token.span_ctx, span));
        self.resolved_index[loc] = index_u32(self.resolved.len());
        span
    }
}

/// The direct children of one group (or of the item), in order: leaves
/// made from their records as the stream takes them, groups taken from the
/// finished ones. Owns nothing, so that it costs no drop.
struct Children<'r, 'a> {
    rebuild: &'r mut Rebuild<'a>,
    next: usize,
    end: usize,
    /// Where its next child group is among the finished ones.
    group: usize,
    /// Its child records and groups: at least as many trees.
    children: usize,
}

impl Iterator for Children<'_, '_> {
    type Item = TokenTree;

    // `TokenStream::from_iter` takes the trees through `for_each`; this is
    // for any other caller, one child at a time.
    fn next(&mut self) -> Option<TokenTree> {
        while self.rebuild.pending.is_empty() && self.next < self.end {
            let (start, group) = (self.next, self.group);
            self.next += 1;
            if self.rebuild.tokens[start].kind == FW_OPEN {
                let Some(finished) = self.rebuild.finished.get(group) else {
                    internal_error("OPEN record without its group");
                };
                self.next = finished.close + 1;
                self.group += 1;
            }
            let mut trees = core::mem::take(&mut self.rebuild.pending);
            let child = Children { rebuild: &mut *self.rebuild, next: start, end: self.next, group, children: 1 };
            child.for_each(|tree| trees.push(tree));
            trees.reverse();
            self.rebuild.pending = trees;
        }
        self.rebuild.pending.pop()
    }

    fn size_hint(&self) -> (usize, Option<usize>) {
        (self.children, None)
    }

    /// Hands each child to `f`: a finished group, or the tree of a leaf
    /// record (or trees: a literal record can lex as several). One loop
    /// with the slices in locals: every step left out is one less per
    /// token at opt-level 0.
    fn for_each<F: FnMut(TokenTree)>(self, mut f: F) {
        let Children { rebuild, mut next, end, mut group, .. } = self;
        let tokens = rebuild.tokens;
        let text = rebuild.text;
        let bytes = text.as_bytes();
        let spans = rebuild.spans;
        while next < end {
            let token = &tokens[next];
            next += 1;
            if token.kind == FW_OPEN {
                let finished = &mut rebuild.finished[group];
                let Some(tree) = finished.group.take() else {
                    internal_error("OPEN record without its group");
                };
                next = finished.close + 1;
                group += 1;
                f(TokenTree::Group(tree));
                continue;
            }
            let loc = token.span_loc as usize;
            let span =
                if token.span_loc == token.span_ctx && loc < spans.len() { spans[loc] } else { rebuild.span(token) };
            // Nearly half the records: one ASCII byte, read without making a `&str`.
            if token.kind == FW_PUNCT
                && token.text_len == 1
                && (token.text_start as usize) < bytes.len()
                && bytes[token.text_start as usize] < 0x80
            {
                let spacing = token.spacing();
                let mut punct = Punct::new(bytes[token.text_start as usize] as char, spacing);
                punct.set_span(span);
                f(TokenTree::Punct(punct));
                continue;
            }
            let text = output_text(token, text);
            match token.kind {
                FW_IDENT if token.is_raw() => f(TokenTree::Ident(Ident::new_raw(text, span))),
                FW_IDENT => f(TokenTree::Ident(Ident::new(text, span))),
                FW_PUNCT => {
                    let mut chars = text.chars();
                    let (Some(ch), None) = (chars.next(), chars.next()) else {
                        internal_error(&format!("punctuation record with text {text:?}"));
                    };
                    let spacing = token.spacing();
                    let mut punct = Punct::new(ch, spacing);
                    punct.set_span(span);
                    f(TokenTree::Punct(punct));
                }
                FW_LITERAL => match Literal::from_str(text) {
                    Ok(mut literal) => {
                        literal.set_span(span);
                        f(TokenTree::Literal(literal));
                    }
                    // Not one literal token (a negative number, say): lex it as a stream.
                    Err(_) => match TokenStream::from_str(text) {
                        Ok(stream) => {
                            for mut tree in stream {
                                tree.set_span(span);
                                f(tree);
                            }
                        }
                        Err(_) => internal_error(&format!("literal record that does not lex: {text:?}")),
                    },
                },
                FW_STRING_VALUE => {
                    let mut literal = Literal::string(text);
                    literal.set_span(span);
                    f(TokenTree::Literal(literal));
                }
                FW_UNSUFFIXED => {
                    let Ok(value) = text.parse::<u64>() else {
                        internal_error(&format!("unsuffixed integer record with text {text:?}"));
                    };
                    let mut literal = Literal::u64_unsuffixed(value);
                    literal.set_span(span);
                    f(TokenTree::Literal(literal));
                }
                other => internal_error(&format!("unknown record kind {other}")),
            }
        }
    }
}

fn span_out_of_range(id: u32) -> ! {
    internal_error(&format!("span id {id} out of range"))
}

/// The text of a leaf record, from the whole output text. Its ends are
/// checked here, byte by byte: at opt-level 0 `str::get` or a `from_utf8` of
/// the record's bytes costs several times as much.
#[inline(always)]
fn output_text<'a>(token: &FwToken, text: &'a str) -> &'a str {
    let start = token.text_start as usize;
    let len = token.text_len as usize;
    let bytes = text.as_bytes();
    if start > bytes.len() || len > bytes.len() - start {
        internal_error("record text out of range");
    }
    let end = start + len;
    // A UTF-8 continuation byte (0b10xx_xxxx) starts no character.
    if (start < bytes.len() && bytes[start] & 0xC0 == 0x80) || (end < bytes.len() && bytes[end] & 0xC0 == 0x80) {
        internal_error("record text is not UTF-8");
    }
    // SAFETY: `start..end` is within `text` and both ends are character
    // boundaries, checked above.
    unsafe { text.get_unchecked(start..end) }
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

#[inline(always)]
fn delimiter(code: u8) -> Delimiter {
    match code {
        FW_PARENTHESIS => Delimiter::Parenthesis,
        FW_BRACE => Delimiter::Brace,
        FW_BRACKET => Delimiter::Bracket,
        FW_NONE => Delimiter::None,
        other => internal_error(&format!("unknown delimiter {other}")),
    }
}
