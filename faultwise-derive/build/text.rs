//! The string helpers of the build script, in place of `format!`, of the
//! `str` methods that take a pattern (`contains`, `split`, `split_whitespace`,
//! `trim`, `lines`, `parse`) and of `Path`'s joins and order (paths are
//! `String`s here). Those are generic: each use instantiates searchers,
//! iterator adapters and integer parsers in this crate, and the script is
//! compiled before anything else of the derive can start. These are plain
//! loops, each compiled once (what that saves, and how to re-measure it:
//! `build.rs`'s header).

use std::path::{MAIN_SEPARATOR, MAIN_SEPARATOR_STR};

/// The pieces as one string: what `format!` does for text, without its
/// formatting machinery at every call.
pub fn cat(parts: &[&str]) -> String {
    let mut text = String::new();
    for part in parts {
        text.push_str(part);
    }
    text
}

/// Whether `needle` occurs in `haystack`.
pub fn contains(haystack: &str, needle: &str) -> bool {
    let (haystack, needle) = (haystack.as_bytes(), needle.as_bytes());
    let mut at = 0;
    while at + needle.len() <= haystack.len() {
        if haystack[at..].starts_with(needle) {
            return true;
        }
        at += 1;
    }
    false
}

/// The pieces of `text` between `separator`s, as `str::split` gives them.
pub fn split(text: &str, separator: u8) -> Vec<String> {
    let mut pieces = Vec::new();
    let mut start = 0;
    let bytes = text.as_bytes();
    for at in 0..bytes.len() {
        if bytes[at] == separator {
            pieces.push(text[start..at].to_string());
            start = at + 1;
        }
    }
    pieces.push(text[start..].to_string());
    pieces
}

/// `text` before and after its first `separator`, as `str::split_once`
/// gives them.
pub fn split_once(text: &str, separator: u8) -> Option<(&str, &str)> {
    let bytes = text.as_bytes();
    for at in 0..bytes.len() {
        if bytes[at] == separator {
            return Some((&text[..at], &text[at + 1..]));
        }
    }
    None
}

/// The words of `text` between white space, as `str::split_whitespace`
/// gives them.
pub fn words(text: &str) -> Vec<String> {
    let mut words = Vec::new();
    let mut start = None;
    for (at, c) in text.char_indices() {
        match (start, c.is_whitespace()) {
            (Some(from), true) => {
                words.push(text[from..at].to_string());
                start = None;
            }
            (None, false) => start = Some(at),
            _ => {}
        }
    }
    if let Some(from) = start {
        words.push(text[from..].to_string());
    }
    words
}

/// `text` without leading and trailing white space, as `str::trim` gives it.
pub fn trim(text: &str) -> &str {
    let mut start = text.len();
    let mut end = 0;
    for (at, c) in text.char_indices() {
        if !c.is_whitespace() {
            start = start.min(at);
            end = at + c.len_utf8();
        }
    }
    if start < end {
        &text[start..end]
    } else {
        ""
    }
}

/// The first line of a compiler's report that mentions an error, without
/// its line break (`\n` or `\r\n`), as `str::lines` gives lines.
pub fn first_error(report: &str) -> Option<&str> {
    let mut rest = report;
    loop {
        let (line, next) = match split_once(rest, b'\n') {
            Some((line, next)) => (line.strip_suffix('\r').unwrap_or(line), next),
            None => (rest, ""),
        };
        if contains(line, "error") {
            return Some(line);
        }
        if next.is_empty() {
            return None;
        }
        rest = next;
    }
}

/// A decimal number as `str::parse` reads it (an optional `+`, digits, no
/// overflow).
pub fn number(text: &str) -> Option<usize> {
    let digits = text.strip_prefix('+').unwrap_or(text);
    if digits.is_empty() {
        return None;
    }
    let mut value: usize = 0;
    for byte in digits.bytes() {
        if !byte.is_ascii_digit() {
            return None;
        }
        value = value.checked_mul(10)?.checked_add((byte - b'0') as usize)?;
    }
    Some(value)
}

/// `base/name`, as `Path::join` writes it.
pub fn join(base: &str, name: &str) -> String {
    if base.is_empty() || is_separator(base.as_bytes()[base.len() - 1]) {
        cat(&[base, name])
    } else {
        cat(&[base, MAIN_SEPARATOR_STR, name])
    }
}

fn is_separator(byte: u8) -> bool {
    byte == b'/' || byte == MAIN_SEPARATOR as u8
}

/// Whether `a` sorts before `b` as `Path`s do, component by component: a
/// separator comes before any other character.
pub fn path_before(a: &str, b: &str) -> bool {
    let (a, b) = (a.as_bytes(), b.as_bytes());
    let mut i = 0;
    while i < a.len() && i < b.len() {
        let x = if is_separator(a[i]) { 0 } else { a[i] };
        let y = if is_separator(b[i]) { 0 } else { b[i] };
        if x != y {
            return x < y;
        }
        i += 1;
    }
    a.len() < b.len()
}

/// `path` without the leading directory `base` and its separator, or all of
/// `path` when it is not under `base`.
pub fn relative<'a>(path: &'a str, base: &str) -> &'a str {
    match path.strip_prefix(base) {
        Some("") => "",
        Some(rest) if is_separator(rest.as_bytes()[0]) => &rest[1..],
        _ => path,
    }
}
