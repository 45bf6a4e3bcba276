use faultwise::Error;

#[derive(Error)]
#[error("a union")]
pub union Bits {
    word: u32,
    bytes: [u8; 4],
}
