/*
 * Flattens an exception and its nested causes into messages, outermost first, and formats the
 * fatal report from them. A cause that is not a `std::exception` appears as "unknown error".
 */
#include "utils/error.hpp"

namespace fennowick::utils::error {
namespace {

void collect(const std::exception& error, std::vector<std::string>& out) {
  out.emplace_back(error.what());
  try {
    std::rethrow_if_nested(error);
  } catch (const std::exception& cause) {
    collect(cause, out);
  } catch (...) {
    out.emplace_back("unknown error");
  }
}

}  // namespace

std::vector<std::string> error_chain(const std::exception& error) {
  std::vector<std::string> chain;
  collect(error, chain);
  return chain;
}

std::vector<std::string> error_chain(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return error_chain(e);
  } catch (...) {
    return {"unknown error"};
  }
}

std::string format_error_chain(const std::exception& error) {
  const auto chain = error_chain(error);
  std::string report = "Failed to " + chain.front() + "\nCaused by:\n";
  for (std::size_t i = 1; i < chain.size(); ++i) {
    report += "    ";
    report += chain[i];
    report += '\n';
  }
  // Drops the last newline. With no causes this is the one after "Caused by:".
  report.pop_back();
  return report;
}

}  // namespace fennowick::utils::error
