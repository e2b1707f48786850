#pragma once
// The program's single pseudo-random generator. It is seeded with a fixed
// value, so every run draws the same sequence; tests inject their own.
#include <cstdint>
#include <random>

class Zufall {
public:
    virtual ~Zufall() = default;
    // Uniform in [0, 1).
    virtual double ziehen() = 0;
};

class StandardZufall : public Zufall {
public:
    static constexpr std::uint64_t kStartwert = 20260101;
    explicit StandardZufall(std::uint64_t startwert = kStartwert) : gen_(startwert) {}
    double ziehen() override
    {
        // 53 random bits give every representable step of [0, 1) the same weight.
        return static_cast<double>(gen_() >> 11) * 0x1.0p-53;
    }

private:
    std::mt19937_64 gen_;
};
