//! The C ABI is defined once, in `faultwise-derive/engine/src/abi/abi.h`;
//! the bridge mirrors it. These tests read both files and fail when they
//! differ in a constant (token kinds, delimiters, detail bits, options,
//! status), in a record's fields or in an entry point's signature.

use std::collections::BTreeMap;
use std::path::Path;

fn read(relative: &str) -> String {
    let path = Path::new(env!("CARGO_MANIFEST_DIR")).join("..").join(relative);
    std::fs::read_to_string(&path).unwrap_or_else(|e| panic!("{}: {e}", path.display()))
}

fn header() -> String {
    strip_comments(&read("faultwise-derive/engine/src/abi/abi.h"))
}

fn bridge() -> String {
    strip_comments(&read("faultwise-bridge/src/lib.rs"))
}

/// The text without `/* */` and `//` comments (neither file has a string
/// that holds them).
fn strip_comments(text: &str) -> String {
    let mut out = String::new();
    let mut rest = text;
    while !rest.is_empty() {
        if let Some(after) = rest.strip_prefix("/*") {
            rest = after.split_once("*/").map_or("", |(_, r)| r);
        } else if let Some(after) = rest.strip_prefix("//") {
            rest = after.split_once('\n').map_or("", |(_, r)| r);
            out.push('\n');
        } else {
            let c = rest.chars().next().unwrap();
            out.push(c);
            rest = &rest[c.len_utf8()..];
        }
    }
    out
}

/// Every `{ ... }` body that follows `opener NAME` (`enum`, `struct`,
/// `typedef struct`), by NAME.
fn bodies<'a>(text: &'a str, opener: &str) -> Vec<(&'a str, &'a str)> {
    let mut found = Vec::new();
    let mut rest = text;
    while let Some(at) = rest.find(opener) {
        let after = &rest[at + opener.len()..];
        rest = after;
        let Some(open) = after.find('{') else { break };
        let name = after[..open].trim();
        if name.is_empty() || !name.chars().all(|c| c.is_alphanumeric() || c == '_') {
            continue;
        }
        let close = after[open..].find('}').expect("unclosed body") + open;
        found.push((name, &after[open + 1..close]));
        rest = &after[close..];
    }
    found
}

/// `FW_*` constants of the header's enums.
fn header_constants() -> BTreeMap<String, u64> {
    let mut constants = BTreeMap::new();
    for (_, body) in bodies(&header(), "enum ") {
        for entry in body.split(',') {
            let (name, value) = entry.split_once('=').expect("enumerators are given their value");
            constants.insert(name.trim().to_string(), value.trim().parse().expect("a decimal value"));
        }
    }
    constants
}

/// `const FW_*: T = N;` items of the bridge.
fn bridge_constants() -> BTreeMap<String, u64> {
    let mut constants = BTreeMap::new();
    for line in bridge().lines() {
        let Some(item) = line.trim().strip_prefix("const FW_") else { continue };
        let (name, rest) = item.split_once(':').expect("a typed constant");
        let value = rest.split_once('=').expect("a value").1.trim().trim_end_matches(';');
        constants.insert(["FW_", name].concat(), value.parse().expect("a decimal value"));
    }
    constants
}

/// A C type as the bridge writes it.
fn rust_type(c: &str) -> String {
    let c = c.split_whitespace().collect::<Vec<_>>().join(" ");
    let (pointee, pointer) = match c.strip_suffix('*') {
        Some(p) if p.trim_end().starts_with("const ") => (p.trim_end()[6..].to_string(), "*const "),
        Some(p) => (p.trim_end().to_string(), "*mut "),
        None => (c.clone(), ""),
    };
    let base = match pointee.as_str() {
        "uint8_t" => "u8".to_string(),
        "uint16_t" => "u16".to_string(),
        "uint32_t" => "u32".to_string(),
        "uint64_t" => "u64".to_string(),
        "size_t" => "usize".to_string(),
        "int" => "c_int".to_string(),
        "char" => "c_char".to_string(),
        "void" => "()".to_string(),
        record => camel_case(record),
    };
    [pointer, &base].concat()
}

/// `fw_token` as `FwToken`.
fn camel_case(c_name: &str) -> String {
    c_name
        .split('_')
        .map(|part| {
            let mut chars = part.chars();
            chars.next().map_or(String::new(), |first| first.to_uppercase().chain(chars).collect())
        })
        .collect()
}

/// `(name, type)` of a C declaration `TYPE NAME`.
fn c_declaration(declaration: &str) -> (String, String) {
    let declaration = declaration.trim();
    let split = declaration.rfind(|c: char| !(c.is_alphanumeric() || c == '_')).expect("a type and a name");
    (declaration[split + 1..].to_string(), rust_type(&declaration[..=split]))
}

/// `(name, type)` of a Rust field or parameter `name: type`.
fn rust_declaration(declaration: &str) -> (String, String) {
    let (name, ty) = declaration.split_once(':').expect("name: type");
    (name.trim().to_string(), ty.split_whitespace().collect::<Vec<_>>().join(" "))
}

fn list(text: &str, separator: char) -> impl Iterator<Item = &str> {
    text.split(separator).map(str::trim).filter(|item| !item.is_empty())
}

#[test]
fn every_constant_has_the_same_value_on_both_sides() {
    let header = header_constants();
    // Every kind of number the boundary carries is among them.
    for name in ["FW_OPEN", "FW_UNSUFFIXED", "FW_NONE", "FW_DETAIL_RAW", "FW_DETAIL_JOINT", "FW_OPTION_PROVIDE"]
        .into_iter()
        .chain(["FW_STATUS_OK", "FW_STATUS_INTERNAL_ERROR"])
    {
        assert!(header.contains_key(name), "abi.h has no {name}");
    }
    assert_eq!(bridge_constants(), header, "the bridge's constants (left) against abi.h's (right)");
}

#[test]
fn every_record_has_the_same_fields_in_the_same_order() {
    let (header, bridge) = (header(), bridge());
    let rust: BTreeMap<&str, &str> = bodies(&bridge, "struct ").into_iter().collect();
    let records = bodies(&header, "typedef struct ");
    assert_eq!(records.len(), 3, "fw_token, fw_output, fw_options");
    for (c_name, c_body) in records {
        let name = camel_case(c_name);
        let rust_body = rust.get(name.as_str()).unwrap_or_else(|| panic!("the bridge has no struct {name}"));
        let c_fields: Vec<_> = list(c_body, ';').map(c_declaration).collect();
        let rust_fields: Vec<_> = list(rust_body, ',').map(rust_declaration).collect();
        assert_eq!(rust_fields, c_fields, "{name} (left) against {c_name} (right)");
    }
}

#[test]
fn every_entry_point_has_the_same_signature() {
    let header = header();
    let bridge = bridge();
    let (_, externs) = bridge.split_once("extern \"C\" {").expect("the bridge's extern block");
    let externs = &externs[..externs.find("\n}").expect("the extern block's end")];
    let declared: Vec<&str> = list(externs, ';').collect();
    assert_eq!(declared.len(), 2, "the bridge declares the two entry points once: {declared:?}");
    for rust in declared {
        let rust = rust.strip_prefix("fn ").expect("a function");
        let (name, rest) = rust.split_once('(').unwrap();
        let (params, ret) = rest.rsplit_once(')').unwrap();
        let ret = ret.trim().strip_prefix("->").map_or("()".to_string(), |t| t.trim().to_string());
        let params: Vec<_> = list(params, ',').map(rust_declaration).collect();

        let at = header.find(&[name, "("].concat()).unwrap_or_else(|| panic!("abi.h has no {name}"));
        let c_ret = rust_type(header[..at].rsplit(';').next().unwrap().rsplit('\n').next().unwrap());
        let c_params = &header[at + name.len() + 1..];
        let c_params: Vec<_> = list(&c_params[..c_params.find(')').unwrap()], ',').map(c_declaration).collect();
        assert_eq!((&ret, &params), (&c_ret, &c_params), "{name}: the bridge (left) against abi.h (right)");
    }
}
