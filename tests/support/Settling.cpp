/*
 * Makes input waves for two runs of a model and measures how far their outputs differ. RandomNrz
 * and Silence supply the samples, while SettledFromBit and LargestDifference compare outputs over
 * their common length. Bits and samples convert through samplesPerBit.
 */
#include "Settling.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace QvTest {

std::vector<double> RandomNrz(std::size_t bits, int samplesPerBit, unsigned seed, double amplitude,
                              double offset)
{
    // mt19937 gives the same numbers for a seed with every standard library.
    std::mt19937 generator(seed);
    std::vector<double> wave;
    wave.reserve(bits * static_cast<std::size_t>(samplesPerBit));
    for (std::size_t bit = 0; bit < bits; ++bit) {
        // One draw per bit, of which only the top of its 32 bits picks the level.
        const double level = offset + ((generator() >> 31) != 0 ? amplitude : -amplitude);
        wave.insert(wave.end(), static_cast<std::size_t>(samplesPerBit), level);
    }
    return wave;
}

int SettledFromBit(const std::vector<double>& a, const std::vector<double>& b, int samplesPerBit,
                   double tolerance)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = n; i-- > 0;) {
        // Written as a negated <= so that a NaN counts as a difference.
        if (!(std::fabs(a[i] - b[i]) <= tolerance)) {
            // Scanning backwards, the first hit is the last difference: with 16 samples per bit, i
            // = 40 lies in bit 2, so 3 is returned.
            return static_cast<int>(i / static_cast<std::size_t>(samplesPerBit)) + 1;
        }
    }
    return 0;
}

LeadIn Silence(long extraSamples)
{
    return [extraSamples](std::size_t warmSamples) {
        const long samples = static_cast<long>(warmSamples) + extraSamples;
        // A negative extraSamples larger than warmSamples gives an empty lead-in.
        return std::vector<double>(static_cast<std::size_t>(std::max(0L, samples)), 0.0);
    };
}

double LargestDifference(const std::vector<double>& a, const std::vector<double>& b,
                         int samplesPerBit, std::size_t fromBit)
{
    double largest = 0.0;
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = fromBit * static_cast<std::size_t>(samplesPerBit); i < n; ++i) {
        largest = std::max(largest, std::fabs(a[i] - b[i]));
    }
    return largest;
}

} // namespace QvTest
