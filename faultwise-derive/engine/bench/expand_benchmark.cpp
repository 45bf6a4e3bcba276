// Cost of one derive call inside the engine, from the flat input buffer to
// the output stream, for items of typical shapes and for wide enums. The
// engine is compiled here as the cargo build compiles it for users (see
// CMakeLists.txt). The bridge's flattening and rustc's own work are not
// included; `bench/build_time.sh` measures the whole build.
#include <benchmark/benchmark.h>

#include <string>

#include "derive/lib.h"
#include "tokens/lexer.h"

namespace {

const char* const kStruct = R"rs(
#[error("cannot open {path} as {mode:?}: {source}")]
pub struct OpenError { path: std::path::PathBuf, mode: u32, #[source] source: std::io::Error }
)rs";

const char* const kEnum = R"rs(
#[non_exhaustive]
pub enum LoadError<E: std::fmt::Debug> where E: Clone {
    #[error("cannot open {path}")] Open { path: String, source: std::io::Error },
    #[error("line {line}, column {col}: {msg:?}")] Parse { line: usize, col: usize, msg: String },
    #[error(transparent)] Inner(#[from] E),
    #[error("{0} of {1} bytes ({n})", n = .0 * 2)] Short(usize, usize),
    #[error("empty")] Empty,
}
)rs";

void run(benchmark::State& state, const char* source) {
  fw::SourceMap map;
  fw::LexResult lexed = fw::lex(source, map);
  if (!lexed.ok()) {
    state.SkipWithError("sample does not lex");
    return;
  }
  // A sample that fails would measure the fallback instead.
  if (fw::to_text(fw::derive_error(*lexed.buffer)).find("compile_error") != std::string::npos) {
    state.SkipWithError("sample does not expand");
    return;
  }
  for (auto _ : state) {
    fw::TextArena arena;  // one per expansion, as the C entry makes it
    fw::TokenStream out = fw::derive_error(*lexed.buffer);
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_ExpandStruct(benchmark::State& state) { run(state, kStruct); }
void BM_ExpandEnum(benchmark::State& state) { run(state, kEnum); }

// Wide enums: every method is a match with one arm per variant, and each
// `#[from]` variant gets its own impl. The time per variant must stay flat
// as the enum grows.
std::string wide_enum(benchmark::State& state, const char* first, const char* each) {
  std::string src = "pub enum Wide {";
  src += first;
  for (int i = 0; i < state.range(0); ++i) {
    std::string variant = each;
    // `@` stands for the variant's number.
    for (std::size_t at; (at = variant.find('@')) != std::string::npos;)
      variant.replace(at, 1, std::to_string(i));
    src += variant;
  }
  return src + "}";
}

void per_variant(benchmark::State& state) {
  state.SetComplexityN(state.range(0));
  state.counters["per_variant"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_WideEnumFieldsOnly(benchmark::State& state) {
  run(state, wide_enum(state, "", "#[error(\"variant {0} of @\")] V@(u32),").c_str());
  per_variant(state);
}

// A source in the first variant makes every other one an arm of `source`.
void BM_WideEnumUnitVariantsAfterASource(benchmark::State& state) {
  run(state,
      wide_enum(state, "#[error(\"s\")] S(#[source] std::io::Error),", "#[error(\"v@\")] V@,")
          .c_str());
  per_variant(state);
}

void BM_WideEnumFromEveryVariant(benchmark::State& state) {
  run(state, wide_enum(state, "", "#[error(\"v@\")] V@(#[from] std::io::Error),").c_str());
  per_variant(state);
}

// One message naming every field of a wide struct, each once: each
// placeholder looks its name up among the fields, the locals bound so far
// and the explicit arguments. The time per field must stay flat.
void BM_MessageNamingEveryField(benchmark::State& state) {
  std::string fields, message;
  for (int i = 0; i < state.range(0); ++i) {
    const std::string name = "f" + std::to_string(i);
    fields += name + ": u32, ";
    message += "{" + name + "} ";
  }
  run(state, ("#[error(\"" + message + "\")] pub struct Wide { " + fields + "}").c_str());
  state.SetComplexityN(state.range(0));
  state.counters["per_field"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_ExpandStruct);
BENCHMARK(BM_ExpandEnum);
void widths(benchmark::internal::Benchmark* b) {
  for (int n = 250; n <= 8000; n *= 2) b->Arg(n);
  b->Complexity(benchmark::oN);
}

BENCHMARK(BM_WideEnumFieldsOnly)->Apply(widths);
BENCHMARK(BM_WideEnumUnitVariantsAfterASource)->Apply(widths);
BENCHMARK(BM_WideEnumFromEveryVariant)->Apply(widths);
BENCHMARK(BM_MessageNamingEveryField)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(16000)
    ->Complexity();
