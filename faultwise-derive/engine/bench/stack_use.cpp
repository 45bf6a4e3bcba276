// The stack one derive call uses, per level of a nested field type.
//
// The derive runs on a compiler thread, whose stack is all the engine has:
// this runs the whole derive (parse, model, generators) on a thread whose
// stack it painted first, and reads how far down the paint was overwritten.
// Deterministic, so one run per case suffices. Prints, for each shape, the
// bytes used at LEVELS / 2 and LEVELS levels, the bytes per level between
// them, and the deepest nesting the derive accepts (found by bisection).
//
//   build/engine/stack_use [LEVELS]

#include <pthread.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "derive/lib.h"
#include "tokens/lexer.h"
#include "tokens/token.h"

namespace {

constexpr std::size_t kStack = 64u << 20;
constexpr unsigned char kPaint = 0xA5;

struct Shape {
  const char* name;
  const char* open;
  const char* inner;
  const char* close;
};

// One level each of the type forms that nest.
constexpr Shape kShapes[] = {
    {"Vec<T>", "Vec<", "u8", ">"},
    {"(T,)", "(", "u8", ",)"},
    {"(T)", "(", "u8", ")"},
    {"&'a T", "&'a ", "u8", ""},
    {"[T; 1]", "[", "u8", "; 1]"},
    {"fn(T)", "fn(", "", ")"},
    {"Box<dyn Tr<T>>", "Box<dyn Tr<", "u8", ">>"},
    {"<T as Tr>::X", "<", "T", " as Tr>::X"},
};

std::string item(const Shape& shape, int levels) {
  std::string ty;
  for (int i = 0; i < levels; ++i) ty += shape.open;
  ty += shape.inner;
  for (int i = 0; i < levels; ++i) ty += shape.close;
  return "#[error(\"x\")] struct S<'a, T> { a: " + ty + ", b: &'a T }";
}

struct Run {
  const fw::Buffer* input;
  bool refused = false;
};

// Bytes of the painted stack that the derive of `source` overwrote.
std::size_t stack_used(const std::string& source, bool* refused) {
  fw::SourceMap map;
  fw::LexResult lexed = fw::lex(source, map);
  if (!lexed.ok()) {
    std::fprintf(stderr, "lex: %s\n", lexed.error.c_str());
    std::exit(1);
  }
  void* stack = mmap(nullptr, kStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (stack == MAP_FAILED) std::exit(1);
  std::memset(stack, kPaint, kStack);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstack(&attr, stack, kStack);
  Run run{lexed.buffer.get()};
  auto body = [](void* p) -> void* {
    Run& r = *static_cast<Run*>(p);
    r.refused =
        fw::to_text(fw::derive_error(*r.input)).find("nesting too deep") != std::string::npos;
    return nullptr;
  };
  pthread_t thread;
  if (pthread_create(&thread, &attr, body, &run) != 0) std::exit(1);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  // The stack grows down: the lowest overwritten byte marks the deepest use.
  const auto* bytes = static_cast<const unsigned char*>(stack);
  std::size_t untouched = 0;
  while (untouched < kStack && bytes[untouched] == kPaint) ++untouched;
  munmap(stack, kStack);
  *refused = run.refused;
  return kStack - untouched;
}

// The deepest nesting of `shape` that is not refused, up to `most`.
int deepest_accepted(const Shape& shape, int most) {
  int low = 0, high = most + 1;  // low accepted, high refused
  while (high - low > 1) {
    const int mid = low + (high - low) / 2;
    bool refused = false;
    stack_used(item(shape, mid), &refused);
    (refused ? high : low) = mid;
  }
  return low;
}

}  // namespace

int main(int argc, char** argv) {
  const int levels = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int base = levels / 2;
  std::printf("%-16s %12s %12s %10s %10s\n", "shape", "bytes@half", "bytes@full", "per level",
              "deepest");
  for (const Shape& shape : kShapes) {
    bool refused_half = false, refused_full = false;
    const std::size_t half = stack_used(item(shape, base), &refused_half);
    const std::size_t full = stack_used(item(shape, levels), &refused_full);
    std::printf("%-16s %12zu %12zu %10.0f %10d%s\n", shape.name, half, full,
                double(full - half) / double(levels - base), deepest_accepted(shape, 40000),
                refused_full ? "  (refused at LEVELS)" : "");
  }
}
