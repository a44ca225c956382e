#pragma once
// What applying a number format to a value yields: the text in runs, the
// colour the format chose and the fill character between the leading and the
// trailing runs.

#include "model/Color.h"

#include <string>
#include <vector>

namespace Spreadsheet {

struct FormattedValue {
    struct Run {
        std::u16string text;
        // Blank space as wide as the text ("_x"), not part of the plain text.
        bool skip = false;
        friend bool operator==(const Run&, const Run&) = default;
    };

    FormattedValue() = default;
    // One trailing run holding the text as it is.
    explicit FormattedValue(std::u16string text) { trailing.push_back({std::move(text), false}); }

    // Copies the fill text too, so a value handed on keeps its fill character.
    FormattedValue(const FormattedValue&) = default;
    FormattedValue& operator=(const FormattedValue&) = default;

    // The leading then the trailing runs without skip runs; no fill text.
    std::u16string Text() const;

    Color color;
    // Vectors: a grid formats thousands of values per page, and an empty
    // deque allocates.
    std::vector<Run> leading;
    std::u16string fill;
    std::vector<Run> trailing;
};

} // namespace Spreadsheet
