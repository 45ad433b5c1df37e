#include "plantrandom.h"

int PlantRandom::below(int n) {
    ++m_draws;
    m_state += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = m_state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    if (n <= 1)
        return 0;
    // Multiply-high maps the top 32 bits onto 0..n-1 without a modulo.
    return int(((z >> 32) * std::uint64_t(n)) >> 32);
}
