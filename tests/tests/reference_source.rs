//! A source held by reference, `&'static E` or `Option<&'static E>`:
//! `source()` is the `E`, which is what a caller downcasts to, on a struct
//! and on an enum alike, whichever way the field is marked.

use std::error::Error as StdError;

use faultwise::Error;

#[derive(Error, Debug)]
#[error("leaf")]
struct Leaf;

static LEAF: Leaf = Leaf;

#[derive(Error, Debug)]
#[error("named")]
struct Named {
    source: &'static Leaf,
}

#[derive(Error, Debug)]
#[error("marked")]
struct Marked(#[source] &'static Leaf);

#[derive(Error, Debug)]
#[error("converted")]
struct Converted(#[from] &'static Leaf);

#[derive(Error, Debug)]
#[error("optional")]
struct Optional {
    source: Option<&'static Leaf>,
}

#[derive(Error, Debug)]
#[error("in a type parameter")]
struct Generic<E: StdError + 'static> {
    source: &'static E,
}

#[derive(Error, Debug)]
enum Enum {
    #[error("named")]
    Named { source: &'static Leaf },
    #[error("marked")]
    Marked(#[source] &'static Leaf),
    #[error("converted")]
    Converted(#[from] &'static Leaf),
    #[error("dyn")]
    Dyn(#[source] &'static (dyn StdError + Sync)),
    #[error("optional")]
    Optional { source: Option<&'static Leaf> },
}

#[derive(Error, Debug)]
enum GenericEnum<E: StdError + 'static> {
    #[error("in a type parameter")]
    Only { source: &'static E },
}

fn is_leaf(error: &dyn StdError) -> bool {
    error.source().is_some_and(|source| source.downcast_ref::<Leaf>().is_some())
}

#[test]
fn the_source_is_the_referenced_error() {
    let cases: [(&str, &dyn StdError); 11] = [
        ("struct, named source", &Named { source: &LEAF }),
        ("struct, #[source]", &Marked(&LEAF)),
        ("struct, #[from]", &Converted::from(&LEAF)),
        ("struct, optional", &Optional { source: Some(&LEAF) }),
        ("generic struct", &Generic { source: &LEAF }),
        ("enum, named source", &Enum::Named { source: &LEAF }),
        ("enum, #[source]", &Enum::Marked(&LEAF)),
        ("enum, #[from]", &Enum::from(&LEAF)),
        ("enum, a reference to a trait object", &Enum::Dyn(&LEAF)),
        ("enum, optional", &Enum::Optional { source: Some(&LEAF) }),
        ("generic enum", &GenericEnum::Only { source: &LEAF }),
    ];
    for (case, error) in cases {
        assert!(is_leaf(error), "{case}: the source is not the Leaf");
    }
}
