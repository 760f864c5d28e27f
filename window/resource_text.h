#pragma once
// String resources as Qt text.
#include <QString>

#include "resources/string_table.h"

inline QString ResourceText(int id) {
    std::string_view text = LoadResourceString(id);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
