// Parses generated ~1 MB JSON5 and strict JSON texts with json5, and the JSON text with
// nlohmann::json, then prints the speed of each in MB/s and the ratios to nlohmann.
#include <cstdio>
#include <map>
#include <string>

#include <benchmark/benchmark.h>
#include <json5/to_json.hpp>

#include "common/rate_reporter.hpp"

namespace {

// 1 << 20 is 1,048,576 bytes; generate stops after the first record that reaches it, so each text
// ends up slightly larger.
constexpr std::size_t input_size = 1 << 20;

// One record in strict JSON: nested objects and arrays, escapes, non-ASCII text, every number
// form.
std::string json_record(const std::string& n) {
  // The index n goes into numbers and strings so that no two records are identical, e.g. n=7 gives
  // "ratio": -7.25e-3.
  return "  {\n    \"id\": " + n + ",\n    \"name\": \"item " + n +
         " with \\\"escapes\\\", \\u00e9 and \\ud83d\\ude00\",\n    \"path\": \"C:\\\\Users\\\\u" +
         n + "\",\n    \"enabled\": true,\n    \"missing\": null,\n    \"ratio\": -" + n +
         ".25e-3,\n    \"big\": 18446744073709551615,\n    \"tags\": [\"alpha\", \"béta\", "
         "\"γ\", " +
         n + "],\n    \"point\": {\"x\": " + n + ", \"y\": -1.5, \"label\": \"p\"}\n  }";
}

// The same record in JSON5: comments, identifier keys, single quotes, hexadecimal, a leading
// decimal point, Infinity and trailing commas.
std::string json5_record(const std::string& n) {
  // Here the ratio is "-." + n + "25e-3", so n=7 gives -.725e-3; the numbers differ from the JSON
  // record, but the shape stays the same.
  return "  // record " + n + "\n  {\n    id: " + n + ",\n    name: 'item " + n +
         " with \"escapes\", \\u00e9 and \\ud83d\\ude00',\n    path: 'C:\\\\Users\\\\u" + n +
         "',\n    enabled: true, /* inline */\n    missing: null,\n    ratio: -." + n +
         "25e-3,\n    big: 0xFFFFFFFFFFFFFFFF,\n    limit: +Infinity,\n    tags: ['alpha', "
         "\"béta\", 'γ', " +
         n + ",],\n    point: {x: " + n + ", y: -1.5, label: 'p',},\n  }";
}

// The size is checked before each record and a separator is written only before records after the
// first, so the text is always a well-formed array.
std::string generate(std::string (*record)(const std::string&)) {
  std::string text = "[\n";
  for (int i = 0; text.size() < input_size; ++i) {
    if (i > 0) text += ",\n";
    text += record(std::to_string(i));
  }
  return text + "\n]\n";
}

const std::string& json_text() {
  // A function-local static builds the text once, on the first call, and later calls reuse it.
  static const std::string text = generate(json_record);
  return text;
}

const std::string& json5_text() {
  static const std::string text = generate(json5_record);
  return text;
}

void set_rate(benchmark::State& state, const std::string& text) {
  // The counter is bytes times iterations divided by 1e6, and kIsRate divides it by the elapsed
  // seconds, e.g. 1.05 MB over 100 iterations in 2 s gives 52.5 MB/s.
  state.counters["MB/s"] = benchmark::Counter(
      static_cast<double>(text.size()) * static_cast<double>(state.iterations()) / 1e6,
      benchmark::Counter::kIsRate);
}

void BM_json5_tree_json5(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(json5::parse(json5_text(), json5::Grammar::json5));
  // Only this benchmark parses the JSON5 text; the other three parse the same strict text, so
  // their rates compare directly.
  set_rate(state, json5_text());
}
BENCHMARK(BM_json5_tree_json5)->Unit(benchmark::kMillisecond);

void BM_json5_tree_strict(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(json5::parse(json_text(), json5::Grammar::strict_json));
  }
  set_rate(state, json_text());
}
BENCHMARK(BM_json5_tree_strict)->Unit(benchmark::kMillisecond);

void BM_json5_ordered_json_strict(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(json5::parse_json(json_text(), json5::Grammar::strict_json));
  }
  set_rate(state, json_text());
}
BENCHMARK(BM_json5_ordered_json_strict)->Unit(benchmark::kMillisecond);

void BM_nlohmann_json(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(nlohmann::json::parse(json_text()));
  set_rate(state, json_text());
}
BENCHMARK(BM_nlohmann_json)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Generating the texts here keeps that cost out of the first timed benchmark.
  json_text();  // generate both inputs before any timing starts
  json5_text();
  bench::RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // The peer rate is 0 when the nlohmann benchmark was filtered out, and each ratio then prints
  // 0.00 rather than dividing by zero.
  const double peer = reporter.rate("BM_nlohmann_json");
  std::printf("\ninputs: JSON5 %.2f MB, JSON %.2f MB\n", json5_text().size() / 1e6,
              json_text().size() / 1e6);
  // These names must match the registered benchmark names exactly, because rate() looks them up by
  // name and returns 0 for any that did not run.
  for (const char* name : {"BM_json5_tree_json5", "BM_json5_tree_strict",
                           "BM_json5_ordered_json_strict", "BM_nlohmann_json"}) {
    const double rate = reporter.rate(name);
    std::printf("%-30s %8.1f MB/s  %5.2fx nlohmann::json\n", name, rate,
                peer > 0 ? rate / peer : 0.0);
  }
  return 0;
}
