// libFuzzer target: compiles the input as a template (also registered as partials "a"
// and "b", so recursion is reachable) and renders it against a small fixed context.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <handlebars/handlebars.hpp>

namespace {

const hbs::Json& context() {
  static const hbs::Json value = hbs::Json::parse(R"({
    "s": "<x & 'y'>", "n": 0, "f": 1.5, "t": true, "z": null, "e": {}, "l": [],
    "a": [1, "two", {"k": "v"}, [3]], "o": {"k": "v", "n": {"d": [1, 2]}, "a": [{"b": 1}]}
  })");
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    hbs::Engine engine;
    engine.register_helper("echo", [](hbs::HelperCall& call) {
      for (std::size_t i = 0; i < call.param_count(); ++i)
        call.write(call.param(i).dump());
      call.render_block();
      call.render_inverse();
    });
    engine.register_template("a", text);
    engine.register_template("b", "[{{> a}}]{{#each .}}{{> @partial-block}}{{/each}}");
    std::string out;
    engine.render_to(out, *engine.find_template("a"), context());
  } catch (const hbs::Error&) {
  }
  return 0;
}
