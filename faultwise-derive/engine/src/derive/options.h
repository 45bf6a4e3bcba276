// What the derive is told about the compiler it expands for. The derive
// crate's build script probes the compiler (`cfg(faultwise_provide)`), and
// the bridge passes the answer through the C ABI; the generators read it,
// nothing else keeps it.
#pragma once

namespace fw {

struct Options {
  // The compiler has the unstable `Error::provide` API. Without it a
  // backtrace field gets no `provide` method (which such a compiler
  // refuses); the generators read the field elsewhere instead, so it is not
  // reported as dead code.
  bool provide = true;
};

}  // namespace fw
