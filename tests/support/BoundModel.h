// A generated model with its two outer ports bound to storage of the test's
// own, as the entry layer binds them: the redriver models' ports are rx_in and
// rx_out, the pass-through model's tx_in and tx_out.
#ifndef QUORVELIX_BOUNDMODEL_H
#define QUORVELIX_BOUNDMODEL_H

#include <gtest/gtest.h>

#include <vector>

namespace QvTest {

template <class Model, auto kIn = &Model::rx_in, auto kOut = &Model::rx_out>
struct BoundModel {
    Model model;
    double in = 0.0;
    double out = 0.0;

    BoundModel()
    {
        (model.*kIn).SetBuffer(&in, 1, 1, 0);
        (model.*kOut).SetBuffer(&out, 1, 1, 0);
    }

    // One sample through Run; the output.
    double Pass(double x)
    {
        in = x;
        EXPECT_TRUE(model.Run());
        return out;
    }

    // The samples through Run, one at a time; the outputs.
    std::vector<double> Run(const std::vector<double>& samples)
    {
        std::vector<double> result;
        for (double x : samples) {
            result.push_back(Pass(x));
        }
        return result;
    }
};

} // namespace QvTest

#endif
