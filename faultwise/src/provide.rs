//! `FaultwiseProvide`, through which generated `provide` methods forward a
//! request to a source field. It names the unstable `Request`, so the
//! derive writes it: its build script knows whether this compiler has the
//! API, and its `allow_internal_unstable` lets the items use it without a
//! feature gate. That keeps this crate free of a build script of its own
//! (two fewer units ahead of the rest of a user's build), and the derive and
//! the runtime can never disagree on `provide`.

faultwise_derive::__provide_support! {
    // Where the compiler has `provide`.
    {
        use core::error::{Error, Request};
        use core::ops::Deref;

        use crate::as_dyn_error::Source;

        /// Forwards a `provide` request to a source field:
        /// `Source(&self.field).faultwise_provide(request)`.
        ///
        /// Found as `AsDynError` is: on the wrapper of an error type or trait
        /// object, on a reference to the wrapper of a type that derefs to one,
        /// and on a mutable reference to any wrapper. That last one does
        /// nothing: it is only reached for a field that is no error type,
        /// which the `source` method has already reported, so the user sees
        /// that error once.
        pub trait FaultwiseProvide<'x> {
            fn faultwise_provide(self, request: &mut Request<'x>);
        }

        impl<'x, T: Error + ?Sized + 'static> FaultwiseProvide<'x> for Source<'x, T> {
            #[inline]
            fn faultwise_provide(self, request: &mut Request<'x>) {
                self.0.provide(request);
            }
        }

        impl<'x, T: Deref + ?Sized> FaultwiseProvide<'x> for &Source<'x, T>
        where
            Source<'x, T::Target>: FaultwiseProvide<'x>,
        {
            #[inline]
            fn faultwise_provide(self, request: &mut Request<'x>) {
                let field: &'x T = self.0;
                Source(&**field).faultwise_provide(request);
            }
        }

        impl<'x, T: ?Sized> FaultwiseProvide<'x> for &mut Source<'x, T> {
            #[inline]
            fn faultwise_provide(self, _request: &mut Request<'x>) {}
        }
    }
    // Elsewhere the derive writes no `provide` method, so generated code
    // never names this stand-in; it keeps `__private` the same on every
    // compiler.
    {
        pub trait FaultwiseProvide {
            #[inline]
            fn faultwise_provide<R: ?Sized>(&self, _request: &mut R) {}
        }

        impl<T: ?Sized> FaultwiseProvide for T {}
    }
}
