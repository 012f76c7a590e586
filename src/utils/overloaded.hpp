// A visitor made of several lambdas, one per alternative of a std::variant.
#pragma once

namespace fennowick::utils {

/// Calls whichever of `Fns` takes the argument: `std::visit(Overloaded{f, g}, v)`.
template <class... Fns>
struct Overloaded : Fns... {
  using Fns::operator()...;
};

}  // namespace fennowick::utils
