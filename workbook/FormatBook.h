#pragma once
// The number-format layer of the book type. The book's number-format table
// and value formatting through it join this layer with the format work; until
// then values are formatted as the model formats them.

namespace FormatProcessor {

template <class T>
class CBook : public T {
public:
    CBook() = default;
};

} // namespace FormatProcessor
