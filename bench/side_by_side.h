// Ours against a peer measured in the same run: the CPU time per iteration of
// every repetition, kept by benchmark name, and a table of the ratios of
// their minima, medians and maxima (below 1: ours is faster). Run with
// --benchmark_repetitions=N; --benchmark_enable_random_interleaving=true
// spreads each side's repetitions over the run, so that a burst of other
// load on a shared machine falls on both.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sidebyside {

struct Spread {
  double min = 0, median = 0, max = 0;
};

inline Spread SpreadOf(std::vector<double> t) {
  Spread s;
  if (t.empty()) return s;
  std::sort(t.begin(), t.end());
  s.min = t.front();
  s.max = t.back();
  const size_t n = t.size();
  s.median = n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
  return s;
}

class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      times_[r.run_name.function_name].push_back(r.GetAdjustedCPUTime());
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Times in the unit each benchmark reports in; empty when it did not run.
  const std::vector<double>& Times(const std::string& name) const {
    static const std::vector<double> none;
    auto it = times_.find(name);
    return it == times_.end() ? none : it->second;
  }

 private:
  std::map<std::string, std::vector<double>> times_;
};

// One row per pair (label, ours, theirs) that both ran: the three ratios and
// the medians. The sums of the rows' times as a last row when total is set.
inline void PrintRatios(const Reporter& r, const char* title,
                        const std::vector<std::pair<std::string, std::pair<std::string, std::string>>>& rows,
                        bool total = false) {
  bool header = false;
  Spread sumOurs, sumTheirs;
  for (const auto& [label, pair] : rows) {
    const auto& ours = r.Times(pair.first);
    const auto& theirs = r.Times(pair.second);
    if (ours.empty() || theirs.empty()) continue;
    const Spread a = SpreadOf(ours), b = SpreadOf(theirs);
    if (b.min <= 0) continue;
    if (!header) {
      std::printf("\n%s, time ratio\n%-26s %8s %8s %8s   %s\n", title, "", "min", "median", "max",
                  "median ours / theirs");
      header = true;
    }
    std::printf("%-26s %8.3f %8.3f %8.3f   %.1f / %.1f\n", label.c_str(), a.min / b.min, a.median / b.median,
                a.max / b.max, a.median, b.median);
    sumOurs.min += a.min, sumOurs.median += a.median, sumOurs.max += a.max;
    sumTheirs.min += b.min, sumTheirs.median += b.median, sumTheirs.max += b.max;
  }
  if (total && header && sumTheirs.min > 0)
    std::printf("%-26s %8.3f %8.3f %8.3f   %.1f / %.1f\n", "overall (total time)", sumOurs.min / sumTheirs.min,
                sumOurs.median / sumTheirs.median, sumOurs.max / sumTheirs.max, sumOurs.median, sumTheirs.median);
}

}  // namespace sidebyside
