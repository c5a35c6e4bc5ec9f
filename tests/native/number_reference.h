// An independent reading of the number rule, for checking ParseAltitude.
#ifndef BRENNIK_TESTS_NUMBER_REFERENCE_H
#define BRENNIK_TESTS_NUMBER_REFERENCE_H

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

// An independent reading of the same rule: find where the number ends, turn a
// d or D into e, and let the C library convert that prefix in the "C" locale.
inline double ReferenceReading(const std::string& text) {
    std::size_t i = text.find_first_not_of(" \t\n\v\f\r");
    if (i == std::string::npos) return 0;
    const std::size_t start = i;
    if (text[i] == '+' || text[i] == '-') ++i;
    std::size_t digits = 0, points = 0;
    for (; i < text.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(text[i]))) ++digits;
        else if (text[i] == '.' && points == 0) ++points;
        else break;
    }
    if (digits == 0) return 0.0;
    std::string number = text.substr(start, i - start);
    if (i < text.size() && std::strchr("eEdD", text[i])) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        std::size_t k = j;
        while (k < text.size() && std::isdigit(static_cast<unsigned char>(text[k]))) ++k;
        if (k > j) number += "e" + text.substr(i + 1, k - i - 1);
    }
    return std::strtod(number.c_str(), nullptr);
}

#endif
