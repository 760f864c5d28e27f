/*
 * Turns each --fault argument into a setting in Faults. Most names are plain counters looked up in
 * one table. Cut-off, random and random-every are handled by name because they need a value or a
 * lower bound of their own.
 */
#include "tools/camsim/faults.h"

#include <cerrno>
#include <cstdlib>

namespace {

struct FaultName {
    const char* name;
    int Faults::*count;
};

// ParseFault and FaultNames both walk this table, so a counter added here is parsed and listed in
// the usage text at once.
constexpr FaultName kCountedFaults[] = {
    {"enq-silent", &Faults::enquirySilent}, {"enq-rej", &Faults::enquiryRejected},
    {"enq-wrong", &Faults::enquiryWrong},   {"echo-silent", &Faults::echoSilent},
    {"echo-wrong", &Faults::echoWrong},     {"block-checksum", &Faults::blockChecksum},
    {"block-start", &Faults::blockStart},   {"block-length", &Faults::blockLength},
    {"endless", &Faults::endless},
};

bool ParseCount(const std::string& text, long* value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // Refuses trailing text, overflow and negative values, and caps a count at one billion.
    if (errno || *end || v < 0 || v > 1000000000) return false;
    *value = v;
    return true;
}

}  // namespace

bool ParseFault(const std::string& text, Faults* faults) {
    std::string::size_type equals = text.find('=');
    std::string name = text.substr(0, equals);
    // Without '=' the count stays 1, so "echo-wrong" means the same as "echo-wrong=1".
    long count = 1;
    if (equals != std::string::npos && !ParseCount(text.substr(equals + 1), &count)) return false;
    if (name == "cut-off" || name == "random") {
        // A bare "cut-off" or "random" is refused rather than taking the default 1, since a byte
        // count or seed must be stated.
        if (equals == std::string::npos) return false;
        (name == "random" ? faults->randomSeed : faults->cutOffAfter) = count;
        return true;
    }
    if (name == "random-every") {
        // "random-every=0" is refused; a bare "random-every" sets 1.
        if (count < 1) return false;
        faults->randomEvery = static_cast<int>(count);
        return true;
    }
    for (const FaultName& f : kCountedFaults) {
        if (name == f.name) {
            faults->*f.count = static_cast<int>(count);
            return true;
        }
    }
    return false;
}

std::string FaultNames() {
    std::string names;
    for (const FaultName& f : kCountedFaults) names += std::string(f.name) + "[=count], ";
    return names + "cut-off=bytes, random=seed, random-every=n";
}
