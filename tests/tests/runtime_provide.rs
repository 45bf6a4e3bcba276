//! `FaultwiseProvide`, called the way a generated `provide` forwards to its
//! source. Only where the compiler has the unstable member access (nightly,
//! or RUSTC_BOOTSTRAP=1), which the build script probes.
#![cfg_attr(faultwise_provide, feature(error_generic_member_access))]
#![cfg(faultwise_provide)]

use std::error::{request_ref, Error, Request};
use std::fmt;

use faultwise::__private::{Backtrace, FaultwiseProvide as _, Source};

/// Offers a backtrace, as a generated `provide` does.
#[derive(Debug)]
struct Inner {
    backtrace: Backtrace,
}

impl fmt::Display for Inner {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("inner")
    }
}

impl Error for Inner {
    fn provide<'a>(&'a self, request: &mut Request<'a>) {
        request.provide_ref::<Backtrace>(&self.backtrace);
    }
}

/// Forwards to its source in one of the shapes below.
#[derive(Debug)]
struct Outer<S> {
    source: S,
}

impl<S> fmt::Display for Outer<S> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("outer")
    }
}

impl<S: fmt::Debug + Forward> Error for Outer<S> {
    fn provide<'a>(&'a self, request: &mut Request<'a>) {
        self.source.forward(request);
    }
}

/// The call shapes under test, one per source type.
trait Forward {
    fn forward<'a>(&'a self, request: &mut Request<'a>);
}

impl Forward for Inner {
    fn forward<'a>(&'a self, request: &mut Request<'a>) {
        Source(self).faultwise_provide(request);
    }
}

impl Forward for Box<dyn Error + Send + Sync> {
    fn forward<'a>(&'a self, request: &mut Request<'a>) {
        Source(self).faultwise_provide(request);
    }
}

impl Forward for Option<Inner> {
    fn forward<'a>(&'a self, request: &mut Request<'a>) {
        if let Some(source) = self {
            Source(source).faultwise_provide(request);
        }
    }
}

fn inner() -> Inner {
    Inner { backtrace: Backtrace::capture() }
}

#[test]
fn forwards_to_a_sized_source() {
    let outer = Outer { source: inner() };
    let found = request_ref::<Backtrace>(&outer).expect("backtrace forwarded");
    assert!(std::ptr::eq(found, &outer.source.backtrace));
}

#[test]
fn forwards_through_a_boxed_trait_object() {
    let boxed: Box<dyn Error + Send + Sync> = Box::new(inner());
    let outer = Outer { source: boxed };
    assert!(request_ref::<Backtrace>(&outer).is_some());
}

#[test]
fn optional_source_forwards_only_when_present() {
    assert!(request_ref::<Backtrace>(&Outer { source: Some(inner()) }).is_some());
    assert!(request_ref::<Backtrace>(&Outer { source: None::<Inner> }).is_none());
}
