// The primitive blocks the generated models build their graphs from: gain,
// subtractor, fork, multiplexer and constant source. Every port is read and
// written at logical index 0 (one item per firing; the multiplexer moves
// BlockSize items).
#ifndef QUORVELIX_PRIMITIVEBLOCKS_H
#define QUORVELIX_PRIMITIVEBLOCKS_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "CircularBuffer.h"
#include "DFModel.h"

namespace QuorvelixModelBuilder {

// Text of a multiplexer whose control selects no connected input.
std::string MuxControlRangeMessage(int control, size_t iNumberInputs);
// Posts that text for pBlock; out of line, so the check before it inlines.
void PostMuxControlRange(DFModel* pBlock, int control, size_t iNumberInputs);

template <typename T>
class Gain : public DFModel {
public:
    // The owner always sets the factor before use; zero until then.
    T m_Gain = T();
    CircularBuffer<T> input;
    CircularBuffer<T> output;

    bool Run() override
    {
        output[0] = input[0] * m_Gain;
        return true;
    }
};

// output = pos minus every neg input, subtracted in bus order.
template <typename T>
class Sub : public DFModel {
public:
    CircularBufferBusT<CircularBuffer<T>> neg;
    CircularBuffer<T> pos;
    CircularBuffer<T> output;

    bool Run() override
    {
        output[0] = pos[0];
        for (size_t i = 0; i < neg.GetSize(); ++i) {
            output[0] = output[0] - neg[i][0];
        }
        return true;
    }
};

template <typename T>
class Fork : public DFModel {
public:
    T input;
    CircularBufferBusT<T> output;

    bool Run() override
    {
        // Read once: every output gets the same item (an output sharing the
        // input's storage would be written with its own value).
        const auto item = input[0];
        for (size_t i = 0; i < output.GetSize(); ++i) {
            output[i][0] = item;
        }
        return true;
    }
};

// Passes input[control] on. Every control outside [0, inputs) fails the
// firing, leaving the output as it was, until the owner brings it back.
template <typename T>
class Mux : public DFModel {
public:
    CircularBufferBusT<T> input;
    T output;
    // The owner loads the control before every firing; zero until then.
    int control = 0;
    int BlockSize = 1;

    bool Setup() override
    {
        if (BlockSize < 1) {
            DFErrorHandler::PostError(this, "BlockSize must be >= 1");
            return false;
        }
        const size_t iRate = static_cast<size_t>(BlockSize);
        output.SetRate(iRate);
        for (size_t i = 0; i < input.GetSize(); ++i) {
            input[i].SetRate(iRate);
        }
        return true;
    }

    bool Run() override
    {
        if (Select()) {
            return true;
        }
        ReportControlRange();
        return false;
    }

    // Run in two halves, for an owner that fires its multiplexers out of
    // their message order: Select moves the data (false, and no message,
    // when the control selects no input); ReportControlRange posts the
    // message for such a control later, in whatever order the owner keeps.
    bool Select()
    {
        if (!ControlInRange()) {
            return false;
        }
        input[static_cast<size_t>(control)].Copy(0, &output, 0, static_cast<size_t>(BlockSize));
        return true;
    }

    void ReportControlRange()
    {
        if (!ControlInRange()) {
            PostMuxControlRange(this, control, input.GetSize());
        }
    }

private:
    bool ControlInRange() const
    {
        return control >= 0 && static_cast<size_t>(control) < input.GetSize();
    }
};

// Constant source: writes zero for the first m_iInitialDelay firings after
// Initialize, then Value (read at every firing).
template <typename ParamType, typename PortType>
class ConstUnTimedBase : public DFModel {
public:
    PortType output;
    ParamType Value;
    int m_iInitialDelay = 0;
    size_t iSampleCount = 0;

    bool Initialize() override
    {
        iSampleCount = 0;
        return UpdateDynamicParameters();
    }

    bool Run() override
    {
        // A negative delay is rejected by Initialize; widened to 64 bits
        // unsigned it could only keep the output at zero.
        if (static_cast<std::uint64_t>(iSampleCount) <
            static_cast<std::uint64_t>(static_cast<std::int64_t>(m_iInitialDelay))) {
            SetOutputToZero();
        } else {
            output[0] = Value;
        }
        ++iSampleCount;
        return true;
    }

    bool UpdateDynamicParameters() override
    {
        if (m_iInitialDelay < 0) {
            DFErrorHandler::PostError(this, "InitialDelay must be >= 0");
            return false;
        }
        return true;
    }

    ~ConstUnTimedBase() override = default;

    virtual void SetOutputToZero() = 0;
};

template <typename T>
class ConstUnTimed : public ConstUnTimedBase<T, CircularBuffer<T>> {
public:
    ConstUnTimed() { this->Value = T(); }

    void SetOutputToZero() override { this->output[0] = T(); }
};

} // namespace QuorvelixModelBuilder

#endif
