#include "series_thinning.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvora::views {

namespace {

// Collects the samples of one column of one run and hands over what a line needs of them.
class ColumnBucket {
public:
    void Add(std::size_t order, PlotXY point) {
        if (count_ == 0) {
            first_ = low_ = high_ = last_ = {order, point};
        } else {
            if (point.y < low_.point.y)
                low_ = {order, point};
            if (point.y > high_.point.y)
                high_ = {order, point};
            last_ = {order, point};
        }
        ++count_;
    }

    void FlushInto(PlotRun& run) {
        if (count_ == 0)
            return;
        Entry kept[] = {first_, low_, high_, last_};
        std::sort(std::begin(kept), std::end(kept),
                  [](const Entry& a, const Entry& b) { return a.order < b.order; });
        std::size_t previous = static_cast<std::size_t>(-1);
        for (const Entry& entry : kept) {
            if (entry.order != previous)
                run.push_back(entry.point);
            previous = entry.order;
        }
        count_ = 0;
    }

private:
    struct Entry {
        std::size_t order = 0;
        PlotXY point;
    };
    Entry first_, low_, high_, last_;
    std::size_t count_ = 0;
};

} // namespace

std::vector<PlotRun> ThinForColumns(std::span<const SeriesSample> samples, double from, double to,
                                    int columns, double joinWithin) {
    std::vector<PlotRun> runs;
    if (samples.empty() || !(to > from) || columns <= 0)
        return runs;
    const auto byTime = [](const SeriesSample& s, double t) { return s.time < t; };
    auto begin = std::lower_bound(samples.begin(), samples.end(), from, byTime);
    auto end = std::lower_bound(begin, samples.end(), to, byTime);
    if (begin != samples.begin())
        --begin;
    if (end != samples.end())
        ++end;

    const double perColumn = (to - from) / columns;
    PlotRun run;
    ColumnBucket bucket;
    long bucketColumn = 0;
    // The column is worked out again only once a sample passes the end of the current one:
    // a day holds a hundred samples per column, and a division for each is most of the cost.
    double bucketEnd = -std::numeric_limits<double>::infinity();
    std::optional<double> previousTime;
    const auto closeRun = [&] {
        bucket.FlushInto(run);
        if (!run.empty())
            runs.push_back(std::move(run));
        run.clear();
    };
    for (auto it = begin; it != end; ++it) {
        const bool joined = previousTime && it->time - *previousTime <= joinWithin;
        if (!it->value || !joined)
            closeRun();
        previousTime = it->time;
        if (!it->value)
            continue;
        if (it->time >= bucketEnd) {
            // Samples before and after the window fall into columns of their own, one each.
            const long column = static_cast<long>(
                std::clamp(std::floor((it->time - from) / perColumn), -1.0, double(columns)));
            if (column != bucketColumn)
                bucket.FlushInto(run);
            bucketColumn = column;
            bucketEnd = column >= columns ? std::numeric_limits<double>::infinity()
                                          : from + (column + 1) * perColumn;
        }
        bucket.Add(static_cast<std::size_t>(it - samples.begin()), {it->time, *it->value});
    }
    closeRun();
    return runs;
}

} // namespace kelvora::views
