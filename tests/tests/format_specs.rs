//! Format specs whose parts name fields: widths and precisions written
//! `name$` or `N$` (and `*`), on every kind of placeholder. Each message
//! reaches the derive through a `macro_rules!` `$m:literal`, where a count
//! left as written cannot capture the field's binding. (The explicit
//! arguments are values: `.v` from the caller could not see a field the
//! macro declares.)

use faultwise::Error;

// One struct per row, all with the same fields, and a test that prints each.
macro_rules! named_fields {
    ($($name:ident [$m:literal $($arg:tt)*] => $expected:literal,)*) => {
        $(
            #[derive(Error, Debug)]
            #[error($m $($arg)*)]
            #[allow(dead_code)]
            struct $name {
                v: f64,
                w: usize,
                p: usize,
            }
        )*

        #[test]
        fn counts_naming_named_fields() {
            $(assert_eq!($name { v: 1.23456, w: 8, p: 2 }.to_string(), $expected, "{}", $m);)*
        }
    };
}

named_fields! {
    NamedWidth ["{v:w$}"] => " 1.23456",
    NamedPrecision ["{v:.p$}"] => "1.23",
    NamedBoth ["{v:>w$.p$}"] => "    1.23",
    NamedStar ["{v:.*}", 2] => "1.23",
    UnnamedWidth ["{:w$}", 1.23456] => " 1.23456",
    UnnamedPrecision ["{:.p$}", 1.23456] => "1.23",
    UnnamedBoth ["{:<w$.p$}|", 1.23456] => "1.23    |",
    UnnamedStar ["{:.*}", 2, 1.23456] => "1.23",
    // In a struct with named fields, `N$` is an explicit argument.
    NamedIndexCount ["{v:0$}", 8] => " 1.23456",
    UnnamedIndexCount ["{:1$}", 1.23456, 8] => " 1.23456",
    // An explicit argument of the count's name is the one used.
    ExplicitWidth ["{v:w$}", w = 4] => "1.23456",
    UnnamedExplicitWidth ["{:w$}|", 2, w = 3] => "  2|",
}

macro_rules! positional_fields {
    ($($name:ident [$m:literal $($arg:tt)*] => $expected:literal,)*) => {
        $(
            #[derive(Error, Debug)]
            #[error($m $($arg)*)]
            #[allow(dead_code)]
            struct $name(f64, usize, usize);
        )*

        #[test]
        fn counts_naming_positional_fields() {
            $(assert_eq!($name(1.23456, 8, 2).to_string(), $expected, "{}", $m);)*
        }
    };
}

positional_fields! {
    IndexWidth ["{0:1$}"] => " 1.23456",
    IndexPrecision ["{0:.2$}"] => "1.23",
    IndexBoth ["{0:1$.2$}"] => "    1.23",
    IndexNamedCount ["{0:w$.p$}", w = 6, p = 1] => "   1.2",
    IndexStar ["{:.*}", 2, 1.23456] => "1.23",
}

// Hexadecimal only: a bound of `Display` instead of `LowerHex` on the
// generic field would not hold for it.
#[derive(Debug)]
struct HexOnly(u32);

impl std::fmt::LowerHex for HexOnly {
    fn fmt(&self, f: &mut std::fmt::Formatter) -> std::fmt::Result {
        std::fmt::LowerHex::fmt(&self.0, f)
    }
}

macro_rules! filled {
    ($($name:ident [$m:literal] => $expected:literal,)*) => {
        $(
            #[derive(Error, Debug)]
            #[error($m)]
            struct $name<T> {
                v: T,
                w: usize,
            }
        )*

        #[test]
        fn a_brace_before_an_alignment_is_the_fill() {
            $(assert_eq!($name { v: HexOnly(42), w: 6 }.to_string(), $expected, "{}", $m);)*
        }
    };
}

filled! {
    CloseFill ["{v:}>8x}"] => "}}}}}}2a",
    OpenFill ["{v:{<8x}"] => "2a{{{{{{",
    CloseFillNamedWidth ["{v:}^w$x}"] => "}}2a}}",
    CloseFillThenText ["[{v:}>4x}] {w}"] => "[}}2a] 6",
}
