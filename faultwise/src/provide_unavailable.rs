//! Stands in for `FaultwiseProvide` where the compiler has no `provide` API.
//!
//! Generated code names the trait only inside a `provide` method, which such
//! a compiler refuses as an unstable feature. With this stand-in that refusal
//! is the one error the user sees, rather than an unresolved import and a
//! missing method besides.

pub trait FaultwiseProvide {
    #[inline]
    fn faultwise_provide<R: ?Sized>(&self, _request: &mut R) {}
}

impl<T: ?Sized> FaultwiseProvide for T {}
