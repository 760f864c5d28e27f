#pragma once
// Runs the benchmarks and closes the output with each of ours beside its peer: processor time
// per iteration (the median when repeated); manual-time runs (peers timed elsewhere) by their
// stated time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            bool manual = run.run_name.str().find("manual_time") != std::string::npos;
            seconds[run.run_name.str()] = manual ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
        }
    }
    std::map<std::string, double> seconds;
};

// The whole main of a benchmark program whose results pair up as (ours, peer) names.
inline int RunWithRatios(int argc, char** argv,
                         const std::vector<std::pair<std::string, std::string>>& pairs) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& s = reporter.seconds;
    std::printf("\nTime of ours / time of the peer (below 1 is faster):\n");
    for (const auto& [ours, peer] : pairs)
        if (s.count(ours) && s.count(peer) && s[peer] > 0)
            std::printf("  %-28s %.2f\n", ours.c_str(), s[ours] / s[peer]);
    benchmark::Shutdown();
    return 0;
}
