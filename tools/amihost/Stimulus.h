// The host's own stimuli: an impulse response with crosstalk columns for
// impulse-response models and a PRBS waveform for waveform models.
#ifndef QUORVELIX_STIMULUS_H
#define QUORVELIX_STIMULUS_H

#include <cstddef>
#include <vector>

namespace AmiHost {

// Column-major impulse matrix of `columns` columns of `rows` samples: a smooth
// single-peaked pulse in column 0 and smaller, alternating-sign copies of it
// as crosstalk in the others; the peak lies about half a bit after the start.
// A matrix whose element count does not fit a vector throws std::length_error.
std::vector<double> MakeImpulseMatrix(long rows, std::size_t columns, int samplesPerBit);

// PRBS orders the host knows (maximal-length LFSR polynomials).
bool IsPrbsOrder(int order);

// `bits` bits of the PRBS of that order from the all-ones state, each bit held
// for samplesPerBit samples at +0.5 (one) or -0.5 (zero).
std::vector<double> MakePrbsWave(int order, long bits, int samplesPerBit);

} // namespace AmiHost

#endif
