#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace hbs {

namespace detail {
struct Program;
}  // namespace detail

/// A compiled template: an immutable syntax tree, cheap to copy, safe to render from
/// many threads at once.
class Template {
 public:
  /// Compiles `text`; `name` is used in error messages (empty: an inline template).
  /// Throws ParseError with the template, line and column on invalid syntax.
  static Template compile(std::string_view text, std::string name = {});

  /// Returns the name given at compilation (empty for an inline template).
  const std::string& name() const { return *name_; }
  /// Returns the root of the syntax tree (for the renderer).
  const detail::Program& root() const { return *root_; }

 private:
  Template(std::shared_ptr<const std::string> name, std::shared_ptr<const detail::Program> root)
      : name_(std::move(name)), root_(std::move(root)) {}
  std::shared_ptr<const std::string> name_;
  std::shared_ptr<const detail::Program> root_;
};

}  // namespace hbs
