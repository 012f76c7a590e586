// Parses the same generated ~1 MB TOML text with tomledit and with toml++, then prints the speed
// of both in MB/s and their ratio.
#include <cstdio>
#include <map>
#include <string>

#include <benchmark/benchmark.h>
#include <toml++/toml.h>
#include <tomledit/document.hpp>

#include "common/rate_reporter.hpp"

namespace {

// A text that uses most of the grammar: comments, tables, arrays of tables, dotted keys, every
// kind of string, numbers, dates, arrays and inline tables.
std::string generate(std::size_t size) {
  std::string text =
      "# generated benchmark input\ntitle = \"benchmark\"\nowner.name = 'someone'\n\n";
  for (int i = 0; text.size() < size; ++i) {
    std::string n = std::to_string(i);
    text += "[section_" + n + "]\n";
    text += "name = \"item " + n + " with \\\"escapes\\\" and \\u00e9\"\n";
    text += "path = 'C:\\Users\\item" + n + "'\n";
    text += "enabled = " + std::string(i % 2 ? "true" : "false") + " # trailing comment\n";
    text +=
        "count = " + n + "\nhex = 0x" + std::to_string(1000 + i) + "\nratio = " + n + ".25e-3\n";
    text += "created = 2024-01-02T03:04:05.123+01:00\nday = 2024-02-29\n";
    text += "tags = [\"alpha\", \"beta\", \"gamma\", " + n + "]\n";
    text += "point = { x = " + n + ", y.z = -" + n + ", label = 'p' }\n";
    text += "notes = \"\"\"\nfirst line\nsecond line \\\n  continued\n\"\"\"\n";
    text += "matrix = [\n  [1, 2, 3],\n  [4, 5, 6], # row\n]\n\n";
    text += "[[section_" + n + ".items]]\nid = " + n + "\nvalue = 'v'\n\n";
  }
  return text;
}

const std::string& input() {
  static const std::string text = generate(1 << 20);
  return text;
}

void set_rate(benchmark::State& state) {
  state.counters["MB/s"] = benchmark::Counter(
      static_cast<double>(input().size()) * static_cast<double>(state.iterations()) / 1e6,
      benchmark::Counter::kIsRate);
}

void BM_tomledit(benchmark::State& state) {
  for (auto _ : state) {
    tomledit::Document document = tomledit::Document::parse(input());
    benchmark::DoNotOptimize(document);
  }
  set_rate(state);
}
BENCHMARK(BM_tomledit)->Unit(benchmark::kMillisecond);

void BM_tomlplusplus(benchmark::State& state) {
  for (auto _ : state) {
    toml::table table = toml::parse(input());
    benchmark::DoNotOptimize(table);
  }
  set_rate(state);
}
BENCHMARK(BM_tomlplusplus)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Fail early and loudly if the input is not valid for either parser.
  (void)tomledit::Document::parse(input());
  (void)toml::parse(input());
  bench::RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double ours = reporter.rate("BM_tomledit");
  double peer = reporter.rate("BM_tomlplusplus");
  std::printf("input: %.2f MB\ntomledit: %.1f MB/s\ntoml++: %.1f MB/s\n",
              static_cast<double>(input().size()) / 1e6, ours, peer);
  if (peer > 0) std::printf("tomledit / toml++: %.2fx\n", ours / peer);
  benchmark::Shutdown();
  return 0;
}
