//! What the derived `Error::source` returns, and the chains it builds.

use std::error::Error as _;
use std::io;

use faultwise::Error;

#[derive(Error, Debug)]
#[error("leaf")]
struct Leaf;

#[derive(Error, Debug)]
#[error("middle")]
struct Middle {
    source: Leaf,
}

#[derive(Error, Debug)]
#[error("top")]
struct Top {
    #[source]
    cause: Middle,
}

#[derive(Error, Debug)]
#[error("converted")]
struct Converted(#[from] io::Error);

#[derive(Error, Debug)]
#[error("maybe")]
struct Maybe {
    source: Option<Leaf>,
}

#[derive(Error, Debug)]
#[error("maybe marked")]
struct MaybeMarked {
    #[source]
    inner: Option<io::Error>,
}

#[derive(Error, Debug)]
#[error("boxed")]
struct Boxed {
    source: Box<dyn std::error::Error + Send + Sync>,
}

#[derive(Error, Debug)]
#[error("boxed, not sendable")]
struct BoxedLocal(#[source] Box<dyn std::error::Error>);

#[derive(Error, Debug)]
#[error("no source")]
struct Unrelated {
    cause: Leaf,
}

// Unmarked tuple fields are never the source.
#[derive(Error, Debug)]
#[error("tuple")]
struct TupleUnmarked(Leaf);

// `r#source` is not the word `source`.
#[derive(Error, Debug)]
#[error("raw")]
struct RawName {
    r#source: Leaf,
}

fn chain(error: &dyn std::error::Error) -> Vec<String> {
    let mut out = vec![error.to_string()];
    let mut next = error.source();
    while let Some(e) = next {
        out.push(e.to_string());
        next = e.source();
    }
    out
}

#[test]
fn field_named_source_and_marked_source_chain() {
    let e = Top { cause: Middle { source: Leaf } };
    assert_eq!(chain(&e), ["top", "middle", "leaf"]);
}

#[test]
fn from_field_is_the_source() {
    let e = Converted(io::Error::other("disk"));
    assert_eq!(chain(&e), ["converted", "disk"]);
    // The very field, not a copy.
    let source = e.source().unwrap() as *const dyn std::error::Error as *const ();
    assert_eq!(source, &e.0 as *const io::Error as *const ());
}

#[test]
fn option_sources_both_ways() {
    assert_eq!(chain(&Maybe { source: Some(Leaf) }), ["maybe", "leaf"]);
    assert!(Maybe { source: None }.source().is_none());
    let e = MaybeMarked { inner: Some(io::Error::other("io")) };
    assert_eq!(chain(&e), ["maybe marked", "io"]);
    assert!(MaybeMarked { inner: None }.source().is_none());
}

#[test]
fn boxed_trait_object_sources() {
    let e = Boxed { source: Box::new(Middle { source: Leaf }) };
    assert_eq!(chain(&e), ["boxed", "middle", "leaf"]);
    assert!(e.source().unwrap().is::<Middle>());
    let e = BoxedLocal("text".into());
    assert_eq!(chain(&e), ["boxed, not sendable", "text"]);
}

#[test]
fn no_source_without_a_marker_or_the_name() {
    assert!(Unrelated { cause: Leaf }.source().is_none());
    assert!(TupleUnmarked(Leaf).source().is_none());
    assert!(RawName { r#source: Leaf }.source().is_none());
    assert!(Leaf.source().is_none());
}

#[derive(Error, Debug)]
#[error(transparent)]
struct Transparent(Middle);

#[derive(Error, Debug)]
enum Mixed {
    #[error("io")]
    Io(#[source] io::Error),
    #[error("named")]
    Named { source: Middle },
    #[error("optional")]
    Optional {
        #[source]
        inner: Option<Leaf>,
    },
    #[error(transparent)]
    Forward(Middle),
    #[error("none")]
    Nothing { detail: String },
}

#[test]
fn transparent_forwards_source_of_the_field() {
    // The wrapper's source is the field's source, not the field.
    assert_eq!(chain(&Transparent(Middle { source: Leaf })), ["middle", "leaf"]);
    assert_eq!(chain(&Mixed::Forward(Middle { source: Leaf })), ["middle", "leaf"]);
}

#[test]
fn enum_sources_per_variant() {
    let io = Mixed::Io(io::Error::other("pipe"));
    assert_eq!(chain(&io), ["io", "pipe"]);
    assert_eq!(chain(&Mixed::Named { source: Middle { source: Leaf } }), ["named", "middle", "leaf"]);
    assert_eq!(chain(&Mixed::Optional { inner: Some(Leaf) }), ["optional", "leaf"]);
    assert!(Mixed::Optional { inner: None }.source().is_none());
    assert!(Mixed::Nothing { detail: String::new() }.source().is_none());
}
