//! The runtime items the generated code names, called the way it calls them:
//! on field bindings (`&T`) with the trait imported anonymously.

use std::error::Error;
use std::fmt;
use std::io;
use std::path::{Path, PathBuf};

use faultwise::__private::Var;

/// `binding.as_display()` as the generated `fmt` body writes it.
macro_rules! shown {
    ($binding:expr) => {{
        use faultwise::__private::AsDisplay as _;
        format!("{}", $binding.as_display())
    }};
}

#[test]
fn as_display_formats_strings_as_themselves() {
    let text: &str = "plain";
    let owned = String::from("owned");
    let boxed: Box<str> = "boxed".into();
    assert_eq!(shown!(&text), "plain");
    assert_eq!(shown!(&owned), "owned");
    assert_eq!(shown!(&&owned), "owned");
    assert_eq!(shown!(&boxed), "boxed");
    assert_eq!(shown!(&42), "42");
}

#[test]
fn as_display_shows_paths_like_path_display() {
    let buf = PathBuf::from("/etc/app.toml");
    let path: &Path = Path::new("dir/file.txt");
    let boxed: Box<Path> = Path::new("boxed/path").into();
    assert_eq!(shown!(&buf), "/etc/app.toml");
    assert_eq!(shown!(&path), "dir/file.txt");
    assert_eq!(shown!(path), "dir/file.txt");
    assert_eq!(shown!(&boxed), "boxed/path");
}

#[test]
fn as_display_on_bindings_of_a_struct_and_of_a_generic() {
    struct Open {
        path: PathBuf,
        name: String,
    }
    impl fmt::Display for Open {
        fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
            use faultwise::__private::AsDisplay as _;
            let Self { path, name } = self;
            write!(f, "{} {}", name.as_display(), path.as_display())
        }
    }
    fn generic<T: fmt::Display>(value: &T) -> String {
        shown!(value)
    }

    let open = Open { path: "/tmp/x".into(), name: "open".into() };
    assert_eq!(open.to_string(), "open /tmp/x");
    assert_eq!(generic(&"in a generic"), "in a generic");
    // Padding reaches the value, not just the adapter.
    use faultwise::__private::AsDisplay as _;
    assert_eq!(format!("[{:>6}]", (&"ab").as_display()), "[    ab]");
}

#[test]
fn var_formats_the_fields_pointer() {
    let target = 7u32;
    let reference: &u32 = &target;
    let raw: *const u8 = 0x1234 as *const u8;
    let boxed = Box::new(5u8);
    // The binding is a reference to the field; the field's pointer is printed.
    assert_eq!(format!("{:p}", Var(&reference)), format!("{:p}", reference));
    assert_eq!(format!("{:p}", Var(&raw)), format!("{raw:p}"));
    assert_eq!(format!("{:p}", Var(&boxed)), format!("{boxed:p}"));
    assert_ne!(format!("{:p}", Var(&reference)), format!("{:p}", &reference));
    assert_eq!(format!("{:#p}", Var(&raw)), format!("{raw:#p}"));
}

#[derive(Debug)]
struct Leaf;

impl fmt::Display for Leaf {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("leaf")
    }
}

impl Error for Leaf {}

#[derive(Debug)]
struct Borrowed<'a>(&'a str);

impl fmt::Display for Borrowed<'_> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str(self.0)
    }
}

impl Error for Borrowed<'_> {}

/// An error whose source is a `Leaf`.
#[derive(Debug)]
struct Outer(Leaf);

impl fmt::Display for Outer {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("outer")
    }
}

impl Error for Outer {
    fn source(&self) -> Option<&(dyn Error + 'static)> {
        Some(&self.0)
    }
}

// Generated code views a source as `Source(&field).as_dyn_error()`, or
// `Source(binding)` where a match arm bound the field by reference.
#[test]
fn as_dyn_error_on_sized_errors() {
    use faultwise::__private::{AsDynError as _, Source};
    let io = io::Error::other("disk");
    let leaf = Leaf;
    let dyn_io: &(dyn Error + 'static) = Source(&io).as_dyn_error();
    assert_eq!(dyn_io.to_string(), "disk");
    let binding = &leaf;
    let dyn_leaf: &(dyn Error + 'static) = Source(binding).as_dyn_error();
    assert!(dyn_leaf.is::<Leaf>());

    let text = String::from("short-lived");
    let borrowed = Borrowed(&text);
    assert_eq!(Source(&borrowed).as_dyn_error().to_string(), "short-lived");
}

/// Derefs to the error trait object it holds, as error handles do.
struct Handle(Box<dyn Error + Send + Sync>);

impl std::ops::Deref for Handle {
    type Target = dyn Error + Send + Sync;

    fn deref(&self) -> &Self::Target {
        &*self.0
    }
}

#[test]
fn as_dyn_error_reaches_through_one_deref() {
    use faultwise::__private::{AsDynError as _, Source};
    let send_sync: Box<dyn Error + Send + Sync> = Box::new(Leaf);
    let send: Box<dyn Error + Send> = Box::new(Leaf);
    let plain: Box<dyn Error> = Box::new(Leaf);
    let handle = Handle(Box::new(Leaf));
    let shared = std::rc::Rc::new(Leaf);
    // The result is the error inside, not the box.
    let views: [&(dyn Error + 'static); 5] = [
        Source(&send_sync).as_dyn_error(),
        Source(&send).as_dyn_error(),
        Source(&plain).as_dyn_error(),
        Source(&handle).as_dyn_error(),
        Source(&shared).as_dyn_error(),
    ];
    for view in views {
        assert!(view.is::<Leaf>());
    }
    let object: &(dyn Error + Send + Sync) = &Leaf;
    assert!(Source(object).as_dyn_error().is::<Leaf>());
    // An error that also derefs is viewed as itself.
    let boxed_leaf = Box::new(Leaf);
    assert!(Source(&boxed_leaf).as_dyn_error().is::<Box<Leaf>>());
}

#[test]
fn as_dyn_error_in_the_shapes_of_generated_source_methods() {
    use faultwise::__private::{AsDynError as _, Source};
    struct Holder {
        boxed: Box<dyn Error + Send + Sync>,
        optional: Option<Box<dyn Error + Send + Sync>>,
        missing: Option<io::Error>,
    }
    impl Holder {
        fn boxed(&self) -> Option<&(dyn Error + 'static)> {
            Some(Source(&self.boxed).as_dyn_error())
        }
        fn optional(&self) -> Option<&(dyn Error + 'static)> {
            Some(Source(self.optional.as_ref()?).as_dyn_error())
        }
        fn missing(&self) -> Option<&(dyn Error + 'static)> {
            Some(Source(self.missing.as_ref()?).as_dyn_error())
        }
        fn transparent(&self) -> Option<&(dyn Error + 'static)> {
            faultwise::__private::Error::source(Source(&self.boxed).as_dyn_error())
        }
    }
    let holder = Holder { boxed: Box::new(Outer(Leaf)), optional: Some("text error".into()), missing: None };
    assert!(holder.boxed().unwrap().is::<Outer>());
    assert_eq!(holder.optional().unwrap().to_string(), "text error");
    assert!(holder.missing().is_none());
    assert!(holder.transparent().unwrap().is::<Leaf>());
}
