//! Fields named like the locals the derive binds for a message
//! (`__display_x`, `__field_x`, `__pointer_x`, `__count_x`) or like `fmt`'s
//! formatter (`__formatter`): read through an explicit argument, each is
//! still the field, in structs and enums, and the message is still written.

// A local for a field whose name starts with `_` has `__` inside
// (`__display___formatter`), which rustc's snake-case lint reports.
#![allow(non_snake_case, clippy::used_underscore_binding, clippy::pub_underscore_fields)]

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
#[error("{__formatter} {}", .__formatter)]
struct Formatter {
    __formatter: &'static str,
}

#[derive(Error, Debug)]
#[error("{} {___formatter}", .__formatter)]
struct Formatters {
    __formatter: &'static str,
    ___formatter: &'static str,
}

fn show_number(n: &u32, formatter: &mut std::fmt::Formatter) -> std::fmt::Result {
    write!(formatter, "number {n}")
}

#[derive(Error, Debug)]
enum Enum {
    #[error("{x} {}", .__display_x)]
    Display { x: u32, __display_x: &'static str },
    #[error("{x:?} {}", .__field_x)]
    Field { x: u32, __field_x: &'static str },
    #[error("{x:>w$}|{}", .__count_w)]
    Count { x: u32, w: usize, __count_w: &'static str },
    #[error("{__formatter} {}", .__formatter)]
    Formatter { __formatter: &'static str },
    #[error(transparent)]
    Transparent { __formatter: std::fmt::Error },
    #[error(fmt = show_number)]
    Fmt { __formatter: u32 },
}

#[test]
fn an_explicit_argument_naming_such_a_field_reads_the_field() {
    let cases: [(String, &str); 13] = [
        (Display { x: 1, __display_x: "field" }.to_string(), "1 field"),
        (Field { x: 1, __field_x: "field" }.to_string(), "1 field"),
        (Count { x: 1, w: 3, __count_w: "field" }.to_string(), "  1|field"),
        (Pointer { p: 0x10 as *const u8, __pointer_p: "field" }.to_string(), "0x10 field"),
        (Both { x: 1, __display_x: "two", ___display_x: "one" }.to_string(), "1 one two"),
        (Enum::Display { x: 1, __display_x: "field" }.to_string(), "1 field"),
        (Enum::Field { x: 1, __field_x: "field" }.to_string(), "1 field"),
        (Enum::Count { x: 1, w: 3, __count_w: "field" }.to_string(), "  1|field"),
        (Formatter { __formatter: "field" }.to_string(), "field field"),
        (Formatters { __formatter: "one", ___formatter: "two" }.to_string(), "one two"),
        (Enum::Formatter { __formatter: "field" }.to_string(), "field field"),
        (
            Enum::Transparent { __formatter: std::fmt::Error }.to_string(),
            "an error occurred when formatting an argument",
        ),
        (Enum::Fmt { __formatter: 7 }.to_string(), "number 7"),
    ];
    for (shown, expected) in cases {
        assert_eq!(shown, expected);
    }
}
