/*
 * Defines the built-in helpers: if, unless, with and each choose which block to render, and
 * lookup, log, raw, the comparisons, the boolean helpers and len produce values or output. Helpers
 * that render with a new context or iterate reach the renderer through HelperAccess::of(call). The
 * others use only the public HelperCall interface and set_result. builtin_helpers hands them out
 * as name and helper pairs.
 */
#include "builtins.hpp"

#include <stdexcept>

#include "renderer.hpp"
#include "text.hpp"

namespace hbs::detail {
namespace {

// The std::invalid_argument becomes a RenderError carrying its text, e.g. "#if requires exactly
// one argument".
void require_one(const HelperCall& call) {
  if (call.param_count() != 1)
    throw std::invalid_argument("#" + std::string(call.name()) + " requires exactly one argument");
}

// `if` and `unless` test like sections; `includeZero=true` makes 0 count as true.
bool condition(const HelperCall& call) {
  require_one(call);
  const Json& value = call.param(0);
  const Json* include_zero = call.hash("includeZero");
  // Only numbers take this shortcut; every other value still goes through is_truthy unchanged.
  if (include_zero && is_truthy(*include_zero) && value.is_number()) return true;
  return is_truthy(value);
}

void if_helper(HelperCall& call) {
  condition(call) ? call.render_block() : call.render_inverse();
}

void unless_helper(HelperCall& call) {
  // Uses the same test as if with the two blocks swapped, so includeZero applies here too.
  condition(call) ? call.render_inverse() : call.render_block();
}

void with_helper(HelperCall& call) {
  require_one(call);
  Invocation& inv = HelperAccess::of(call);
  // Takes the evaluated Value instead of its Json so the same object can be passed both as the new
  // context and as the one-element span given to enter.
  const Value& value = inv.params[0];
  if (!is_truthy(value.get())) {
    call.render_inverse();
    return;
  }
  inv.renderer.enter(inv.main, inv.scope, &value.get(), std::span<const Value>(&value, 1));
}

void each_helper(HelperCall& call) {
  if (call.param_count() == 0) throw std::invalid_argument("Must pass iterator to #each");
  Invocation& inv = HelperAccess::of(call);
  // Everything about iteration, including an empty or non-iterable value and the inverse block, is
  // left to the renderer's iterate.
  inv.renderer.iterate(call.param(0), inv.main, inv.inverse, inv.scope);
}

const Json* lookup_member(const Json& target, const Json& key) {
  if (target.is_array()) {
    // Negative integers, floats and other non-string keys on an array fall through to nullptr. For
    // example, key 2 on [a, b, c] gives c.
    if (key.is_number_unsigned() || (key.is_number_integer() && key.get<std::int64_t>() >= 0)) {
      auto index = key.get<std::size_t>();
      return index < target.size() ? &target[index] : nullptr;
    }
    if (key.is_string()) {
      const auto& text = key.get_ref<const std::string&>();
      // Only all-digit strings index an array, so "1" works while "", "-1" and "1x" give nullptr.
      if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return nullptr;
      auto index = std::stoull(text);
      return index < target.size() ? &target[index] : nullptr;
    }
    return nullptr;
  }
  if (!target.is_object()) return nullptr;
  std::string name;
  // Object keys use the key's text form, so the number 1 looks up the member "1".
  append_text(name, key);
  auto it = target.find(name);
  return it == target.end() ? nullptr : &*it;
}

void lookup_helper(HelperCall& call) {
  const Json* found = lookup_member(call.param(0), call.param(1));
  // A missing member yields null instead of an error.
  call.set_result(found ? *found : Json());
}

void log_helper(HelperCall& call) {
  const LogSink& sink = HelperAccess::of(call).renderer.engine().log_sink();
  // Without a sink the message is not even built.
  if (!sink) return;
  std::string message;
  for (std::size_t i = 0; i < call.param_count(); ++i) {
    if (i > 0) message += ' ';
    append_text(message, call.param(i));
  }
  const Json* level = call.hash("level");
  std::string level_text = "info";
  // An absent or null level keeps "info"; any other value is used in its text form.
  if (level && !level->is_null()) {
    level_text.clear();
    append_text(level_text, *level);
  }
  sink(level_text, message);
}

void raw_helper(HelperCall& call) {
  // Renders the raw block's body in the current context.
  call.render_block();
}

// -1, 0, 1 for two numbers or two strings; nullopt for anything else.
std::optional<int> compare(const Json& a, const Json& b) {
  if (a.is_number() && b.is_number()) {
    // A float on either side compares both as double, so 1 and 1.0 compare equal.
    if (a.is_number_float() || b.is_number_float()) {
      double x = a.get<double>(), y = b.get<double>();
      return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (a.is_number_unsigned() || b.is_number_unsigned()) {
      // A negative signed value is less than any unsigned one and is decided before the uint64
      // conversion, e.g. -1 against 5u gives -1.
      if (a.is_number_integer() && !a.is_number_unsigned() && a.get<std::int64_t>() < 0) return -1;
      if (b.is_number_integer() && !b.is_number_unsigned() && b.get<std::int64_t>() < 0) return 1;
      auto x = a.get<std::uint64_t>(), y = b.get<std::uint64_t>();
      return x < y ? -1 : (y < x ? 1 : 0);
    }
    auto x = a.get<std::int64_t>(), y = b.get<std::int64_t>();
    return x < y ? -1 : (y < x ? 1 : 0);
  }
  if (a.is_string() && b.is_string()) {
    // Strings compare by bytes through std::string::compare, and the result is reduced to -1, 0 or
    // 1.
    int c = a.get_ref<const std::string&>().compare(b.get_ref<const std::string&>());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  return std::nullopt;
}

template <typename Test>
Helper comparison(Test test) {
  // A pair that cannot be ordered, such as 3 and "2", makes gt, gte, lt and lte all false.
  return [test](HelperCall& call) {
    std::optional<int> order = compare(call.param(0), call.param(1));
    call.set_result(order.has_value() && test(*order));
  };
}

void eq_helper(HelperCall& call) {
  std::optional<int> order = compare(call.param(0), call.param(1));
  // Pairs other than number or string pairs fall back to JSON equality, so null eq null is true.
  call.set_result(order ? *order == 0 : call.param(0) == call.param(1));
}

void ne_helper(HelperCall& call) {
  std::optional<int> order = compare(call.param(0), call.param(1));
  call.set_result(order ? *order != 0 : call.param(0) != call.param(1));
}

void and_helper(HelperCall& call) {
  // With no parameters the result is false, and the loop stops at the first falsy one.
  bool result = call.param_count() > 0;
  for (std::size_t i = 0; i < call.param_count() && result; ++i)
    result = is_truthy(call.param(i));
  call.set_result(result);
}

void or_helper(HelperCall& call) {
  bool result = false;
  for (std::size_t i = 0; i < call.param_count() && !result; ++i)
    result = is_truthy(call.param(i));
  call.set_result(result);
}

void not_helper(HelperCall& call) {
  call.set_result(!is_truthy(call.param(0)));
}

// Characters of a UTF-8 string: every byte that does not continue a sequence.
std::size_t count_characters(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

void len_helper(HelperCall& call) {
  const Json& value = call.param(0);
  std::size_t length = 0;
  // Arrays and objects give their element count, strings their characters, and any other value 0.
  if (value.is_array() || value.is_object()) length = value.size();
  if (value.is_string()) length = count_characters(value.get_ref<const std::string&>());
  call.set_result(length);
}

}  // namespace

// Each call builds a fresh list, creating new comparison closures.
std::vector<std::pair<std::string, Helper>> builtin_helpers() {
  return {
      {"if", if_helper},
      {"unless", unless_helper},
      {"each", each_helper},
      {"with", with_helper},
      {"lookup", lookup_helper},
      {"log", log_helper},
      {"raw", raw_helper},
      {"eq", eq_helper},
      {"ne", ne_helper},
      {"gt", comparison([](int order) { return order > 0; })},
      {"gte", comparison([](int order) { return order >= 0; })},
      {"lt", comparison([](int order) { return order < 0; })},
      {"lte", comparison([](int order) { return order <= 0; })},
      {"and", and_helper},
      {"or", or_helper},
      {"not", not_helper},
      {"len", len_helper},
  };
}

}  // namespace hbs::detail
