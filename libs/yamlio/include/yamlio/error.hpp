#pragma once

#include <stdexcept>

namespace yamlio {

/// Failure to read or write YAML; `what()` is the complete message, with the position when known.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace yamlio
