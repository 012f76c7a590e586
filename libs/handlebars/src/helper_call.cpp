/*
 * Exposes to helpers the Invocation that the renderer fills in: evaluated parameters, hash values
 * and the calling scope. Rendering the block parts and writing text are handed back to the
 * renderer. set_result only stores a value, which the renderer writes after the helper returns or
 * uses as a subexpression's value.
 */
#include <handlebars/helper.hpp>

#include "renderer.hpp"

namespace hbs {

namespace {
// A shared null, so param() can return a reference even for an absent index.
const Json kNull;
}  // namespace

std::string_view HelperCall::name() const {
  return invocation_.name;
}

std::size_t HelperCall::param_count() const {
  return invocation_.params.size();
}

bool HelperCall::has_param(std::size_t index) const {
  return index < invocation_.params.size();
}

const Json& HelperCall::param(std::size_t index) const {
  return has_param(index) ? invocation_.params[index].get() : kNull;
}

const Json& HelperCall::require_param(std::size_t index) const {
  // fail throws, so the lookup below runs only for a valid index.
  if (!has_param(index))
    invocation_.renderer.fail(invocation_.call.location,
                              "helper \"" + std::string(invocation_.name) +
                                  "\": missing parameter " + std::to_string(index));
  return invocation_.params[index].get();
}

const Json* HelperCall::hash(std::string_view key) const {
  // Linear scan in written order; for a duplicate key the first one wins.
  for (const HashArg& arg : invocation_.hash)
    if (arg.key == key) return arg.value;
  return nullptr;
}

std::span<const HashArg> HelperCall::hash_args() const {
  return invocation_.hash;
}

const Json& HelperCall::context() const {
  return invocation_.scope.context();
}

bool HelperCall::is_block() const {
  // A block with only an else part still counts as a block.
  return invocation_.main || invocation_.inverse;
}

void HelperCall::render_block() {
  // A null context keeps the caller's current context.
  invocation_.renderer.enter(invocation_.main, invocation_.scope, nullptr);
}

void HelperCall::render_block(const Json& context) {
  invocation_.renderer.enter(invocation_.main, invocation_.scope, &context);
}

void HelperCall::render_inverse() {
  invocation_.renderer.enter(invocation_.inverse, invocation_.scope, nullptr);
}

void HelperCall::write(std::string_view text) {
  invocation_.renderer.append(text);
}

void HelperCall::set_result(Json value) {
  invocation_.result = std::move(value);
  invocation_.has_result = true;
}

}  // namespace hbs
