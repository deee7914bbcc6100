// Decoding a large catalogue, as start-up does with the backend's output. The
// file comes from bench/make_data.py (OMBREL_BENCH_CATALOG names it); bench/run
// times python3's json.loads on the same bytes for the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "records/json.hpp"

namespace {

std::string readCatalogue() {
  const char* path = std::getenv("OMBREL_BENCH_CATALOG");
  if (path == nullptr) return {};
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void BM_DecodeCatalog(benchmark::State& state) {
  static const std::string json = readCatalogue();
  if (json.empty()) {
    state.SkipWithError("OMBREL_BENCH_CATALOG does not name a readable catalogue");
    return;
  }
  for (auto _ : state) {
    records::Decoded<records::catalog> decoded = records::decodeCatalog(json);
    if (decoded.error) {
      state.SkipWithError(decoded.error->text.c_str());
      return;
    }
    benchmark::DoNotOptimize(decoded.value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
  state.counters["megabytes"] = static_cast<double>(json.size()) / 1e6;
}
BENCHMARK(BM_DecodeCatalog)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
