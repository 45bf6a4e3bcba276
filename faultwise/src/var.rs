use core::fmt::{self, Pointer};

/// Wraps a field bound by reference for a `{name:p}` placeholder, so that the
/// field's own pointer value is printed and not the address of the binding.
pub struct Var<'a, T: ?Sized>(pub &'a T);

impl<T: Pointer + ?Sized> Pointer for Var<'_, T> {
    #[inline]
    fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        Pointer::fmt(self.0, formatter)
    }
}
