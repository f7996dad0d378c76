#include "Stimulus.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace AmiHost {

namespace {

struct PrbsPolynomial {
    int order;
    int tap; // x^order + x^tap + 1
};

const PrbsPolynomial kPolynomials[] = {{7, 6}, {9, 5}, {15, 14}, {23, 18}, {31, 28}};

const PrbsPolynomial* FindPolynomial(int order)
{
    for (const PrbsPolynomial& p : kPolynomials) {
        if (p.order == order) {
            return &p;
        }
    }
    return nullptr;
}

} // namespace

std::vector<double> MakeImpulseMatrix(long rows, std::size_t columns, int samplesPerBit)
{
    std::vector<double> matrix;
    if (rows <= 0 || columns == 0) {
        return matrix;
    }
    // rows * columns must not wrap around into a smaller matrix than the
    // loops below fill.
    if (columns > matrix.max_size() / static_cast<size_t>(rows)) {
        throw std::length_error("impulse matrix too large");
    }
    matrix.resize(static_cast<size_t>(rows) * columns);
    // t * exp(1 - t) peaks at 1 for t = 1, i.e. half a bit in; scaled so that
    // the samples of the main column sum to about 1 (unit gain at DC).
    const double halfBit = samplesPerBit > 1 ? samplesPerBit / 2.0 : 1.0;
    for (size_t c = 0; c < columns; ++c) {
        const double scale = c == 0 ? 1.0 : (c % 2 ? -0.1 : 0.1) / static_cast<double>(c);
        for (long i = 0; i < rows; ++i) {
            const double t = i / halfBit;
            matrix[c * static_cast<size_t>(rows) + static_cast<size_t>(i)] =
                scale * t * std::exp(1.0 - t) / (std::exp(1.0) * halfBit);
        }
    }
    return matrix;
}

bool IsPrbsOrder(int order)
{
    return FindPolynomial(order) != nullptr;
}

std::vector<double> MakePrbsWave(int order, long bits, int samplesPerBit)
{
    std::vector<double> wave;
    const PrbsPolynomial* p = FindPolynomial(order);
    if (p == nullptr || bits <= 0 || samplesPerBit <= 0) {
        return wave;
    }
    wave.reserve(static_cast<size_t>(bits) * samplesPerBit);
    const uint32_t mask = (uint32_t{1} << p->order) - 1;
    uint32_t state = mask;
    for (long b = 0; b < bits; ++b) {
        const uint32_t bit = ((state >> (p->order - 1)) ^ (state >> (p->tap - 1))) & 1u;
        state = ((state << 1) | bit) & mask;
        wave.insert(wave.end(), static_cast<size_t>(samplesPerBit), bit ? 0.5 : -0.5);
    }
    return wave;
}

} // namespace AmiHost
