// Cost of one derive call inside the engine, from the flat input buffer to
// the output stream, for items of typical shapes. The bridge's flattening and
// rustc's own work are not included; `bench/build_time.sh` measures the
// whole build.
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
    fw::TokenStream out = fw::derive_error(*lexed.buffer);
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_ExpandStruct(benchmark::State& state) { run(state, kStruct); }
void BM_ExpandEnum(benchmark::State& state) { run(state, kEnum); }

// An enum with many variants: the expansion should grow linearly.
void BM_ExpandWideEnum(benchmark::State& state) {
  std::string src = "pub enum Wide {";
  for (int i = 0; i < state.range(0); ++i)
    src += "#[error(\"variant {0} of " + std::to_string(i) + "\")] V" + std::to_string(i) + "(u32),";
  src += "}";
  run(state, src.c_str());
  state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_ExpandStruct);
BENCHMARK(BM_ExpandEnum);
BENCHMARK(BM_ExpandWideEnum)->RangeMultiplier(4)->Range(4, 1024)->Complexity();
