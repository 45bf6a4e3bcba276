use core::error::{Error, Request};

/// Forwards a `provide` request to a source field.
///
/// Like `AsDynError`, it reaches through a `Box<dyn Error + ...>` to the
/// trait object (the blanket impl accepts unsized types).
pub trait FaultwiseProvide: sealed::Sealed {
    fn faultwise_provide<'a>(&'a self, request: &mut Request<'a>);
}

impl<T: Error + ?Sized + 'static> FaultwiseProvide for T {
    #[inline]
    fn faultwise_provide<'a>(&'a self, request: &mut Request<'a>) {
        self.provide(request);
    }
}

impl<T: Error + ?Sized + 'static> sealed::Sealed for T {}

mod sealed {
    pub trait Sealed {}
}
