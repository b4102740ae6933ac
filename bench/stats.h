// Order statistics of a run of samples, and the table rows the benchmarks print.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

struct Summary {
  std::size_t count = 0;
  double median = 0;
  double p95 = 0;
  double p99 = 0;
  double max = 0;
};

// Nearest-rank percentiles; an empty run gives all zeros.
Summary Summarize(std::vector<double> samples);

// One table row on standard output: figure | samples | median | p95 | p99 | max | goal | verdict.
// The numbers are printed in unit, with the given number of decimals.
void PrintRow(const std::string& figure, const Summary& s, const char* unit, int decimals,
              const std::string& goal, const std::string& verdict);

// A row for a figure that is one value, not a distribution (count is what it was taken over).
void PrintValue(const std::string& figure, const std::string& count, double value, const char* unit,
                int decimals, const std::string& goal, const std::string& verdict);

inline const char* Verdict(bool met) { return met ? "met" : "**missed**"; }

}  // namespace bench
