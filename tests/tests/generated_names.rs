//! Fields named like the locals the derive binds for a message
//! (`__display_x`, `__field_x`, `__pointer_x`, `__count_x`): read through
//! an explicit argument, each is still the field, in structs and enums.

#![allow(clippy::used_underscore_binding, clippy::pub_underscore_fields)]

use faultwise::Error;

#[derive(Error, Debug)]
#[error("{x} {}", .__display_x)]
struct Display {
    x: u32,
    __display_x: &'static str,
}

#[derive(Error, Debug)]
#[error("{x:?} {}", .__field_x)]
struct Field {
    x: u32,
    __field_x: &'static str,
}

#[derive(Error, Debug)]
#[error("{x:>w$}|{}", .__count_w)]
struct Count {
    x: u32,
    w: usize,
    __count_w: &'static str,
}

#[derive(Error, Debug)]
#[error("{p:p} {}", .__pointer_p)]
struct Pointer {
    p: *const u8,
    __pointer_p: &'static str,
}

// The local would be `___display_x` for the explicit argument, which a
// field has too.
#[derive(Error, Debug)]
#[error("{x} {} {___display_x}", .___display_x, ___display_x = .__display_x)]
struct Both {
    x: u32,
    __display_x: &'static str,
    ___display_x: &'static str,
}

#[derive(Error, Debug)]
enum Enum {
    #[error("{x} {}", .__display_x)]
    Display { x: u32, __display_x: &'static str },
    #[error("{x:?} {}", .__field_x)]
    Field { x: u32, __field_x: &'static str },
    #[error("{x:>w$}|{}", .__count_w)]
    Count { x: u32, w: usize, __count_w: &'static str },
}

#[test]
fn an_explicit_argument_naming_such_a_field_reads_the_field() {
    let cases: [(String, &str); 8] = [
        (Display { x: 1, __display_x: "field" }.to_string(), "1 field"),
        (Field { x: 1, __field_x: "field" }.to_string(), "1 field"),
        (Count { x: 1, w: 3, __count_w: "field" }.to_string(), "  1|field"),
        (Pointer { p: 0x10 as *const u8, __pointer_p: "field" }.to_string(), "0x10 field"),
        (Both { x: 1, __display_x: "two", ___display_x: "one" }.to_string(), "1 one two"),
        (Enum::Display { x: 1, __display_x: "field" }.to_string(), "1 field"),
        (Enum::Field { x: 1, __field_x: "field" }.to_string(), "1 field"),
        (Enum::Count { x: 1, w: 3, __count_w: "field" }.to_string(), "  1|field"),
    ];
    for (shown, expected) in cases {
        assert_eq!(shown, expected);
    }
}
