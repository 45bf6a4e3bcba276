// What the derive is told about the compiler it expands for. The bridge
// learns it from its build script and passes it through the C ABI; the
// generators read it, nothing else keeps it.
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
