// The console report of a benchmark run that also keeps each benchmark's time per iteration
// (the mean where it was repeated), so that a program can print ratios of paths measured in
// the same run.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

class TimesReporter : public benchmark::ConsoleReporter {
public:
    enum class Clock { Wall, Cpu };

    explicit TimesReporter(Clock clock)
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular), m_clock(clock) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
            if (single || mean)
                m_times[run.run_name.str()] =
                    m_clock == Clock::Wall ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The named benchmark's time, 0 when it did not run.
    double time(const std::string& name) const {
        auto it = m_times.find(name);
        return it == m_times.end() ? 0 : it->second;
    }

    // a's time over b's, 0 when either did not run.
    double ratio(const std::string& a, const std::string& b) const {
        const double over = time(b);
        return over > 0 ? time(a) / over : 0;
    }

private:
    Clock m_clock;
    std::map<std::string, double> m_times;
};

}  // namespace bench
