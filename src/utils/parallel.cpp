#include "utils/parallel.hpp"

#include <tbb/parallel_for.h>

namespace fennowick::utils::parallel {

void for_each_index(std::size_t count, const std::function<void(std::size_t)>& run) {
  tbb::parallel_for(std::size_t{0}, count, [&](std::size_t i) { run(i); });
}

}  // namespace fennowick::utils::parallel
