#include <gtest/gtest.h>

#include <handlebars/handlebars.hpp>

namespace {

using hbs::Json;

std::string render(const std::string& text, const Json& data = Json::object()) {
  return hbs::Engine().render_inline(text, data);
}

TEST(Engine, RendersBasics) {
  EXPECT_EQ(render("Hi {{name}}!", {{"name", "<b>"}}), "Hi &lt;b&gt;!");
}

}  // namespace
