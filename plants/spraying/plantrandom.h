#pragma once
// The random source of the level switches and of the "random" part size.
// A small seedable generator (splitmix64) whose sequence is the same on
// every machine, so a test that seeds it gets the same plant trace every
// run. The field seeds it from the clock when it builds the conveyor; tests
// seed it again afterwards.

#include <cstdint>

class PlantRandom {
public:
    explicit PlantRandom(std::uint64_t seed = 0) : m_state(seed) {}
    void Seed(std::uint64_t seed) { m_state = seed; }
    // A value from 0 to n - 1, each equally likely; 0 for n <= 1.
    int below(int n);
    // How many values have been drawn since construction (for tests that
    // check the number of draws per step).
    std::uint64_t Draws() const { return m_draws; }

private:
    std::uint64_t m_state;
    std::uint64_t m_draws = 0;
};
