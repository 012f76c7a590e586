// Renders representative templates, each compiled once, to measure one render.
// run.sh compares the times with handlebars.js on the same fixtures.
#include <benchmark/benchmark.h>

#include <fstream>
#include <handlebars/handlebars.hpp>
#include <sstream>
#include <string>

namespace {

const std::string kFixtures = HBS_BENCH_FIXTURES;

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void render(benchmark::State& state, const std::string& name) {
  hbs::Engine engine;
  engine.register_helper("json",
                         [](hbs::HelperCall& call) { call.write(call.require_param(0).dump()); });
  engine.register_template(name, read(kFixtures + "/" + name + ".hbs"));
  const hbs::Json data = hbs::Json::parse(read(kFixtures + "/" + name + ".json"));
  const hbs::Template& compiled = *engine.find_template(name);
  std::string out;
  for (auto _ : state) {
    out.clear();
    engine.render_to(out, compiled, data);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}

}  // namespace

int main(int argc, char** argv) {
  for (const char* name : {"mcp", "command", "path"})
    benchmark::RegisterBenchmark((std::string("render/") + name).c_str(),
                                 [name](benchmark::State& state) { render(state, name); });
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
