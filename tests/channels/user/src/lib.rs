//! Depends on a library with backtrace fields: it builds, tests and
//! documents on every channel without a feature gate of its own.
#![deny(warnings)]

pub use faultwise_channels_library::Failure;

/// Reads from a failing reader, converting through `#[from]`.
pub fn read() -> Result<(), faultwise_channels_library::Read> {
    Err(std::io::Error::other("disk gone"))?;
    Ok(())
}

#[cfg(test)]
mod tests {
    use std::error::Error as _;

    use faultwise_channels_library::{Failure, Optional};

    #[test]
    fn sources_are_reached_on_every_channel() {
        let read = super::read().unwrap_err();
        assert_eq!(read.source().unwrap().to_string(), "disk gone");
        let failure = Failure::Forwarded { inner: read };
        assert_eq!(failure.source().unwrap().to_string(), "read failed");
        let maybe = Failure::from(std::io::Error::other("some"));
        assert_eq!(maybe.source().unwrap().to_string(), "some");
        let none = Failure::Maybe { source: None, backtrace: std::backtrace::Backtrace::disabled() };
        assert!(none.source().is_none());
        let optional = Optional { cause: "boxed".into(), trace: None };
        assert_eq!(optional.source().unwrap().to_string(), "boxed");
    }

    // With the library's `provide` feature (nightly or RUSTC_BOOTSTRAP=1)
    // the backtraces are offered, and forwarded by a marked source.
    #[cfg(feature = "provide")]
    #[test]
    fn backtraces_are_offered_where_provide_is_enabled() {
        use faultwise_channels_library::{offered, ByPath};
        use std::backtrace::Backtrace;

        let failure = Failure::Forwarded { inner: super::read().unwrap_err() };
        let Failure::Forwarded { inner } = &failure else { unreachable!() };
        let own = offered(inner).map(|b| b as *const Backtrace);
        assert!(own.is_some());
        assert_eq!(offered(&failure).map(|b| b as *const Backtrace), own);
        let by_path = ByPath(Backtrace::disabled());
        assert_eq!(offered(&by_path).map(|b| b as *const Backtrace), Some(&by_path.0 as *const _));
        // A wrapper without a backtrace field of its own offers none.
        let transparent = Failure::Transparent(ByPath(Backtrace::disabled()));
        assert!(offered(&transparent).is_none());
        let wrapper = faultwise_channels_library::Wrapper::from(super::read().unwrap_err());
        assert!(offered(&wrapper).is_none());
        let converted = Failure::from(ByPath(Backtrace::disabled()));
        assert!(offered(&converted).is_some());
        assert!(offered(&Optional { cause: "x".into(), trace: None }).is_none());
    }
}
