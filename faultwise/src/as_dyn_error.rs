use core::error::Error;
use core::ops::Deref;

/// A source field, borrowed: generated code writes
/// `Source(&self.field).as_dyn_error()`.
///
/// The method is found by trying, in order, the wrapper itself (an error
/// type, or an error trait object), a reference to it (a type that derefs
/// to one of those, such as `Box<dyn Error + Send + Sync>` or an error
/// handle), and a mutable reference to it, which every wrapper has. That
/// last method requires `ErrorSource` of the field's type, which nothing
/// implements, so a field that is no error type gets one error at the
/// field, in the words of `ErrorSource`'s message, instead of a report that
/// the method exists but its bounds are not met.
pub struct Source<'x, T: ?Sized>(pub &'x T);

/// Views a source field as `&dyn Error`, through [`Source`].
pub trait AsDynError<'x, 'a> {
    /// `Checked` of an actual source (`Source<()>`) is an `ErrorSource`;
    /// the fallback's is the field's type.
    type Checked: ?Sized;

    // By value: `Self` is the wrapper or a reference to it, so that which
    // one the method is found on decides the impl.
    #[allow(clippy::wrong_self_convention)]
    fn as_dyn_error(self) -> &'x (dyn Error + 'a)
    where
        Self::Checked: ErrorSource;
}

/// What the type of a field that is the error's source must be.
#[diagnostic::on_unimplemented(
    message = "`{Self}` is not an error type, so this field cannot be the error's source",
    label = "the error's source, which must implement `std::error::Error`",
    note = "a field is the source when it is marked `#[source]` or `#[from]`, is named `source`, \
            or is the field of `#[error(transparent)]`",
    note = "implement `std::error::Error` for the type, or, if the field is not meant to be the \
            source, remove its marker or rename it"
)]
pub trait ErrorSource {}

// Not shown as a candidate in the message above (from Rust 1.85).
#[allow(unknown_or_malformed_diagnostic_attributes)]
#[diagnostic::do_not_recommend]
impl ErrorSource for Source<'_, ()> {}

impl<'x, 'a, T: Error + 'a> AsDynError<'x, 'a> for Source<'x, T> {
    type Checked = Source<'static, ()>;

    #[inline]
    fn as_dyn_error(self) -> &'x (dyn Error + 'a) {
        self.0
    }
}

macro_rules! trait_objects {
    ($($object:ty),* $(,)?) => {$(
        impl<'x, 'a> AsDynError<'x, 'a> for Source<'x, $object> {
            type Checked = Source<'static, ()>;

            #[inline]
            fn as_dyn_error(self) -> &'x (dyn Error + 'a) {
                self.0
            }
        }
    )*};
}

trait_objects! {
    dyn Error + 'a,
    dyn Error + Send + 'a,
    dyn Error + Sync + 'a,
    dyn Error + Send + Sync + 'a,
}

impl<'x, 'a, T: Deref + ?Sized> AsDynError<'x, 'a> for &Source<'x, T>
where
    Source<'x, T::Target>: AsDynError<'x, 'a, Checked = Source<'static, ()>>,
{
    type Checked = Source<'static, ()>;

    #[inline]
    fn as_dyn_error(self) -> &'x (dyn Error + 'a) {
        let field: &'x T = self.0;
        Source(&**field).as_dyn_error()
    }
}

impl<'x, 'a, T: ?Sized> AsDynError<'x, 'a> for &mut Source<'x, T> {
    type Checked = T;

    fn as_dyn_error(self) -> &'x (dyn Error + 'a)
    where
        T: ErrorSource,
    {
        unreachable!("the bound holds for no field type")
    }
}
