#[error("{naïve} {na} {größe:?} {Δ:>5}")]
pub struct U { naïve: String, na: String, größe: u8, Δ: f32 }
