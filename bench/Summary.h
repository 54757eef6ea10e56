// SPDX-License-Identifier: GPL-3.0-or-later
// The summary of a set of measured figures, as the benchmarks print it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace bench {

struct Summary {
    double median = 0;
    double best = 0;
    double ninetieth = 0;
    double worst = 0;
};

// All zero for no figures.
inline Summary summarise(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
    const std::size_t ninetieth = std::min(n - 1, (n * 9 + 9) / 10 - 1);
    return {median, values.front(), values[ninetieth], values.back()};
}

} // namespace bench
