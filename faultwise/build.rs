include!("build/provide_probe.rs");

fn main() {
    emit_provide_cfg();
}
