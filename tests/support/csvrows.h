// The data rows of the trend's CSV, for checks on its fields.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace pidmodel {

// The data rows of a CSV, split into fields.
inline std::vector<std::vector<std::string>> Rows(const std::string& csv)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(csv);
    std::string line;
    for (int i = 0; std::getline(lines, line); ++i) {
        if (i < 2) {
            continue;  // the parameters and the header
        }
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, ',');) {
            fields.push_back(field);
        }
        rows.push_back(fields);
    }
    return rows;
}

constexpr int kSetpoint = 1;
constexpr int kVoltage = 4;
constexpr int kMode = 8;

}  // namespace pidmodel
