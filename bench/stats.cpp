// Nearest-rank percentiles and the benchmark table's rows.
#include "bench/stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace bench {

namespace {

// Reduces a run of samples to order statistics and prints them as table rows. Summarize sorts its
// own copy and picks each percentile through Rank, which needs a sorted, non-empty vector.
// PrintRow and PrintValue write the same eight columns, so their rows can share one table.
double Rank(const std::vector<double>& sorted, double fraction) {
  const double rank = std::ceil(fraction * static_cast<double>(sorted.size()));
  // Ranks count from 1 and indexes from 0: fraction 0.95 of 10 samples gives rank 10 and index 9.
  const std::size_t index = rank < 1 ? 0 : static_cast<std::size_t>(rank) - 1;
  return sorted[std::min(index, sorted.size() - 1)];
}

}  // namespace

Summary Summarize(std::vector<double> samples) {
  Summary s;
  // Must come before Rank and back(), neither of which can take an empty vector.
  if (samples.empty()) return s;
  std::sort(samples.begin(), samples.end());
  s.count = samples.size();
  s.median = Rank(samples, 0.50);
  s.p95 = Rank(samples, 0.95);
  s.p99 = Rank(samples, 0.99);
  s.max = samples.back();
  return s;
}

void PrintRow(const std::string& figure, const Summary& s, const char* unit, int decimals,
              const std::string& goal, const std::string& verdict) {
  std::printf("| %s | %zu | %.*f %s | %.*f %s | %.*f %s | %.*f %s | %s | %s |\n", figure.c_str(), s.count,
              decimals, s.median, unit, decimals, s.p95, unit, decimals, s.p99, unit, decimals, s.max, unit,
              goal.c_str(), verdict.c_str());
  std::fflush(stdout);
}

void PrintValue(const std::string& figure, const std::string& count, double value, const char* unit,
                int decimals, const std::string& goal, const std::string& verdict) {
  // The three blank cells stand under p95, p99 and max.
  std::printf("| %s | %s | %.*f %s | | | | %s | %s |\n", figure.c_str(), count.c_str(), decimals, value, unit,
              goal.c_str(), verdict.c_str());
  std::fflush(stdout);
}

}  // namespace bench
