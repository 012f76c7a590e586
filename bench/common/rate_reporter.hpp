// A console reporter that also remembers each benchmark's "MB/s" counter,
// so a benchmark program can print its ratios against a peer at the end.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace bench {

class RateReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto counter = run.counters.find("MB/s");
      if (counter != run.counters.end()) rates_[run.benchmark_name()] = counter->second.value;
    }
  }

  /// The MB/s of the named benchmark, 0 when it did not run.
  double rate(const std::string& name) const {
    const auto found = rates_.find(name);
    return found == rates_.end() ? 0 : found->second;
  }

 private:
  std::map<std::string, double> rates_;
};

}  // namespace bench
