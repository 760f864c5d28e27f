#pragma once
// How the dorvelt program tells the user what went wrong.
#include <cstdio>
#include <cstring>
#include <string>

inline void PrintError(const std::string& message) {
    std::fprintf(stderr, "dorvelt: %s\n", message.c_str());
}

// The system's description of an error number.
inline std::string SystemError(int error) {
    char buffer[256];
    return strerror_r(error, buffer, sizeof buffer);
}
