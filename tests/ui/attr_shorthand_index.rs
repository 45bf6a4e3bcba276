// The `.N` shorthand names a field by an unsuffixed index within u32.
use faultwise::Error;

#[derive(Error, Debug)]
#[error("{}", .0u8)]
pub struct Suffixed(u8);

#[derive(Error, Debug)]
#[error("{}", .4294967296)]
pub struct TooLarge(u8);
