/*
 * Mutate applies one to four random edits to its own copy of the data and returns it, so seeds in
 * the pool stay unchanged. All choices come from one generator, so a run repeats only with the
 * same seed and the same sequence of calls.
 */
#pragma once
// Deterministic mutations of formula texts and packed bytes for the
// fuzz-style tests: byte changes, insertions of characters formulas are made
// of, deletions, truncation, and splices from other seeds.

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace FormulaTest {

class CMutator {
public:
    explicit CMutator(uint32_t seed) : m_random(seed) {}

    template <typename Bytes>
    Bytes Mutate(Bytes data, const std::vector<Bytes>& pool)
    {
        const int steps = 1 + Below(4);
        for (int s = 0; s < steps; ++s) {
            switch (Below(5)) {
            case 0:
                if (!data.empty())
                    data[Below(data.size())] = static_cast<typename Bytes::value_type>(Below(256));
                break;
            case 1: data.insert(data.begin() + Below(data.size() + 1), static_cast<typename Bytes::value_type>(Interesting())); break;
            case 2:
                if (!data.empty())
                    data.erase(data.begin() + Below(data.size()));
                break;
            case 3: data.resize(Below(data.size() + 1)); break;
            default: {
                // The pool must not be empty: Below(0) is 0, and the first entry would still be
                // read.
                const Bytes& other = pool[Below(pool.size())];
                const size_t from = Below(other.size() + 1);
                data.insert(data.begin() + Below(data.size() + 1), other.begin() + from, other.end());
            }
            }
        }
        return data;
    }

private:
    size_t Below(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(m_random); }
    int Interesting()
    {
        static const char kChars[] = "()+-*/^&%=<>,;:{}\"'![]#$. 0123456789AEaeSUMIF\x80\xFF";
        // Minus 1 leaves out the terminating null, and the cast keeps \x80 and \xFF at 128 and 255
        // where char is signed.
        return static_cast<unsigned char>(kChars[Below(sizeof kChars - 1)]);
    }
    std::mt19937 m_random;
};

} // namespace FormulaTest
