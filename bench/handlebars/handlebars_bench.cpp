// Renders representative templates, each compiled once, to measure one render.
// run.sh compares the times with handlebars.js on the same fixtures, after checking
// with `--render-to=DIR` (each fixture rendered once into DIR/<name>.out, no timing)
// that both engines write the same bytes.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>
#include <handlebars/handlebars.hpp>

namespace {

const std::string kFixtures = HBS_BENCH_FIXTURES;

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const char* const kNames[] = {"mcp", "command", "path"};

// An engine with the fixture `name` registered under its name, and its data.
struct Fixture {
  hbs::Engine engine;
  hbs::Json data;

  explicit Fixture(const std::string& name) {
    engine.register_helper("json",
                           [](hbs::HelperCall& call) { call.write(call.require_param(0).dump()); });
    engine.register_template(name, read(kFixtures + "/" + name + ".hbs"));
    data = hbs::Json::parse(read(kFixtures + "/" + name + ".json"));
  }
};

// Writes each fixture's output to `dir`/<name>.out; returns the exit status.
int render_to(const std::string& dir) {
  for (const char* name : kNames) {
    Fixture fixture(name);
    std::ofstream out(dir + "/" + name + ".out", std::ios::binary);
    out << fixture.engine.render(name, fixture.data);
    if (!out.flush()) {
      std::cerr << "cannot write " << dir << "/" << name << ".out\n";
      return 1;
    }
  }
  return 0;
}

void render(benchmark::State& state, const std::string& name) {
  Fixture fixture(name);
  const hbs::Engine& engine = fixture.engine;
  const hbs::Json& data = fixture.data;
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
  constexpr std::string_view kRenderTo = "--render-to=";
  if (argc == 2 && std::string_view(argv[1]).starts_with(kRenderTo))
    return render_to(std::string(std::string_view(argv[1]).substr(kRenderTo.size())));
  for (const char* name : kNames)
    benchmark::RegisterBenchmark((std::string("render/") + name).c_str(),
                                 [name](benchmark::State& state) { render(state, name); });
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
