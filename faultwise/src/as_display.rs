use core::fmt::Display;

/// Turns a field bound by reference into something to format with `{}`.
///
/// The generated code calls `binding.as_display()` where `binding` is a `&T`.
/// Method lookup tries `T` first (the by-value step, since the method takes
/// `&self`), then `&T`: so `Path` and `PathBuf`, which have impls of their
/// own, display through `Path::display`, and every other `T: Display` is
/// found through the impl for references and formats as itself.
pub trait AsDisplay<'a>: sealed::Sealed {
    type Target: Display;

    fn as_display(&'a self) -> Self::Target;
}

impl<'a, T: Display + ?Sized + 'a> AsDisplay<'a> for &T {
    type Target = &'a T;

    #[inline]
    fn as_display(&'a self) -> &'a T {
        self
    }
}

impl<T: Display + ?Sized> sealed::Sealed for &T {}

#[cfg(feature = "std")]
mod paths {
    use std::path::{self, Path, PathBuf};

    use super::{sealed::Sealed, AsDisplay};

    impl<'a> AsDisplay<'a> for Path {
        type Target = path::Display<'a>;

        #[inline]
        fn as_display(&'a self) -> path::Display<'a> {
            self.display()
        }
    }

    impl<'a> AsDisplay<'a> for PathBuf {
        type Target = path::Display<'a>;

        #[inline]
        fn as_display(&'a self) -> path::Display<'a> {
            self.display()
        }
    }

    impl Sealed for Path {}
    impl Sealed for PathBuf {}
}

mod sealed {
    pub trait Sealed {}
}
