/*
 * Compiles template text by parsing it under the given name and applying whitespace control to the
 * tree, then keeps the name and root program as shared, read-only objects.
 */
#include "handlebars/template.hpp"

#include "parser.hpp"
#include "whitespace.hpp"

namespace hbs {

Template Template::compile(std::string_view text, std::string name) {
  auto shared_name = std::make_shared<const std::string>(std::move(name));
  std::unique_ptr<detail::Program> root = detail::parse(text, *shared_name);
  detail::control_whitespace(*root);
  return Template(std::move(shared_name), std::shared_ptr<const detail::Program>(std::move(root)));
}

}  // namespace hbs
