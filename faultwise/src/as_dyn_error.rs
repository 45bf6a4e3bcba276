use core::error::Error;

/// Views a source field as `&dyn Error`.
///
/// Implemented for every sized error type and for the error trait objects
/// themselves. The second half matters for `Box<dyn Error + Send + Sync>`,
/// which is not an error type: `field.as_dyn_error()` finds no impl for the
/// box and autoderefs to the trait object inside.
pub trait AsDynError<'a>: sealed::Sealed {
    fn as_dyn_error(&self) -> &(dyn Error + 'a);
}

impl<'a, T: Error + 'a> AsDynError<'a> for T {
    #[inline]
    fn as_dyn_error(&self) -> &(dyn Error + 'a) {
        self
    }
}

impl<T: Error> sealed::Sealed for T {}

macro_rules! trait_objects {
    ($($object:ty),* $(,)?) => {$(
        impl<'a> AsDynError<'a> for $object {
            #[inline]
            fn as_dyn_error(&self) -> &(dyn Error + 'a) {
                self
            }
        }

        impl<'a> sealed::Sealed for $object {}
    )*};
}

trait_objects! {
    dyn Error + 'a,
    dyn Error + Send + 'a,
    dyn Error + Sync + 'a,
    dyn Error + Send + Sync + 'a,
}

mod sealed {
    pub trait Sealed {}
}
