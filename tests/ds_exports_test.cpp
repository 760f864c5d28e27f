// The library exports exactly the names that ds/exports.map lists.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "tests/loaded_source.h"

namespace {

std::set<std::string> ListedExports() {
    std::ifstream map(DORVELT_DS_EXPORTS);
    std::set<std::string> names;
    bool global = false;
    std::regex symbol(R"(^\s*([A-Za-z_][A-Za-z0-9_]*)\s*;)");
    for (std::string line; std::getline(map, line);) {
        if (line.find("global:") != std::string::npos) global = true;
        if (line.find("local:") != std::string::npos) global = false;
        std::smatch m;
        if (global && std::regex_search(line, m, symbol)) names.insert(m[1]);
    }
    return names;
}

std::set<std::string> DefinedDynamicSymbols() {
    std::set<std::string> names;
    std::string command = std::string("nm -D --defined-only --format=posix ") + DORVELT_DS_PATH;
    FILE* nm = popen(command.c_str(), "r");
    if (!nm) return names;
    char line[1024];
    while (std::fgets(line, sizeof line, nm)) {
        std::string name(line, strcspn(line, " \n"));
        // Symbol versions are no exports of ours.
        if (!name.empty() && name.find('@') == std::string::npos) names.insert(name);
    }
    EXPECT_EQ(pclose(nm), 0);
    return names;
}

TEST(DsExports, ExactlyTheListedNames) {
    std::set<std::string> listed = ListedExports();
    ASSERT_FALSE(listed.empty());
    EXPECT_TRUE(listed.count("DS_Entry"));
    EXPECT_EQ(DefinedDynamicSymbols(), listed);
}

TEST(DsExports, EveryListedNameResolves) {
    // Kept loaded until the process ends, as an application keeps its source: the window
    // toolkit's libraries come and go with it and keep what their start-up allocated.
    void* library = dlopen(DORVELT_DS_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const std::string& name : ListedExports()) {
        EXPECT_NE(dlsym(library, name.c_str()), nullptr) << name;
    }
}

}  // namespace
