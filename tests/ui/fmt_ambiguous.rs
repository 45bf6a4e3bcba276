// `{0}` on a tuple field next to a positional argument could mean either.
use faultwise::Error;

#[derive(Error, Debug)]
#[error("{0}", x)]
pub struct Tuple(i32);

#[derive(Error, Debug)]
pub enum Variants {
    #[error("{0} {1}", a + b, c)]
    Pair(i32, i32),
}
