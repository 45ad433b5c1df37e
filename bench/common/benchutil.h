#pragma once
// Helpers shared by the benchmark programs.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace benchutil {

// The pct-th percentile of the samples (sorts them); 0 for no samples.
inline double percentile(std::vector<double>& samples, int pct) {
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, samples.size() * std::size_t(pct) / 100)];
}

} // namespace benchutil
