// Timing for the benchmarks that print their figures as ratios: each side of a comparison
// timed in turn within a round, so that all sides see the same machine load, and the
// median of the rounds kept.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace zunt::bench {

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline double Milliseconds(const std::function<void()>& op) {
    const auto start = std::chrono::steady_clock::now();
    op();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The median milliseconds of each side over `rounds` rounds.
inline std::vector<double> MeasureInTurn(int rounds, const std::vector<std::function<void()>>& sides) {
    std::vector<std::vector<double>> times(sides.size());
    for (int round = 0; round < rounds; ++round)
        for (std::size_t i = 0; i < sides.size(); ++i) times[i].push_back(Milliseconds(sides[i]));
    std::vector<double> medians;
    for (auto& t : times) medians.push_back(Median(std::move(t)));
    return medians;
}

}  // namespace zunt::bench
