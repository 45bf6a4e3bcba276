use faultwise::Error;

fn describe(f: &mut std::fmt::Formatter) -> std::fmt::Result {
    f.write_str("failed")
}

#[derive(Error, Debug)]
#[error(fmt = describe)]
pub struct Failure;

// Reported before any rule about the fields.
#[derive(Error, Debug)]
#[error(fmt = crate::describe)]
pub struct Twice(#[from] std::io::Error, #[from] std::fmt::Error);
