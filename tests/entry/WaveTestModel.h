// A small waveform model that proves the waveform variant of the entry
// layer: y[n] = GAIN * x[n] + ECHO * x[n-1], so consecutive AMI_GetWave
// blocks only match one long block when the state carries over. FAIL makes
// one lifecycle operation fail or throw on demand, or names a value outside
// its range as a generated model does; the call counts let the tests see what
// the layer called.
#ifndef QUORVELIX_WAVETESTMODEL_H
#define QUORVELIX_WAVETESTMODEL_H

#include "AmiEntryLayer.h"
#include "CircularBuffer.h"
#include "DFModel.h"

#include <iterator>
#include <new>
#include <stdexcept>
#include <string>

class Wave_Test_Model : public QuorvelixModelBuilder::DFModel {
public:
    // Values of FAIL.
    enum Failure {
        kNone = 0,
        kFailSetup = 1,
        kFailInitialize = 2,
        kFailRun = 3, // from sample RUN_OK (counted from Initialize) on
        kFailFinalize = 4,
        kThrowSetup = 5,
        kThrowRun = 6,
        kThrowFinalize = 7,
        kThrowOtherSetup = 8, // an exception that is not about memory
        // A setting that selects nothing: CheckParameterRanges says so, and
        // every Run fails, writing a text to standard error as a
        // multiplexer does.
        kOutOfRange = 9,
    };

    QuorvelixModelBuilder::CircularBuffer<double> rx_in;
    QuorvelixModelBuilder::CircularBuffer<double> rx_out;

    double Bit_Time = 1e-10;
    double Samples_Per_Bit = 16.0;
    double GAIN = 2.0;
    double ECHO = 0.5;
    double FAIL = kNone;
    double RUN_OK = 0.0;
    double MIN_SPB = 2.0; // Setup fails below this many samples per bit

    int setupCalls = 0;
    int initializeCalls = 0;
    int runCalls = 0;
    int finalizeCalls = 0;

    bool Setup() override
    {
        ++setupCalls;
        Throw(kThrowSetup);
        if (FAIL == kThrowOtherSetup) {
            throw std::runtime_error("Setup stopped");
        }
        return FAIL != kFailSetup && Samples_Per_Bit >= MIN_SPB;
    }

    bool Initialize() override
    {
        ++initializeCalls;
        m_dPrevious = 0.0;
        m_iSample = 0;
        return FAIL != kFailInitialize;
    }

    bool Run() override
    {
        ++runCalls;
        Throw(kThrowRun);
        if (FAIL == kFailRun && m_iSample >= RUN_OK) {
            return false;
        }
        if (FAIL == kOutOfRange) {
            QuorvelixModelBuilder::DFErrorHandler::PostError(this, "FAIL selects nothing.");
            return false;
        }
        ++m_iSample;
        const double x = rx_in[0];
        rx_out[0] = GAIN * x + ECHO * m_dPrevious;
        m_dPrevious = x;
        return true;
    }

    bool Finalize() override
    {
        ++finalizeCalls;
        Throw(kThrowFinalize);
        return FAIL != kFailFinalize;
    }

    bool CheckParameterRanges(std::string& message,
                              const QuorvelixModelBuilder::GivenValues& given) const
    {
        if (FAIL != kOutOfRange) {
            return true;
        }
        QuorvelixModelBuilder::AppendRangeText(message, "FAIL", FAIL, "0 to 8", given);
        return false;
    }

private:
    void Throw(Failure when) const
    {
        if (FAIL == when) {
            throw std::bad_alloc();
        }
    }

    double m_dPrevious = 0.0;
    long m_iSample = 0;
};

// Its description for the entry layer, shared by the library and the tests.
inline const QuorvelixAmi::ModelParameter<Wave_Test_Model> kWaveTestParameters[] = {
    {"GAIN", &Wave_Test_Model::GAIN},       {"ECHO", &Wave_Test_Model::ECHO},
    {"FAIL", &Wave_Test_Model::FAIL},       {"RUN_OK", &Wave_Test_Model::RUN_OK},
    {"MIN_SPB", &Wave_Test_Model::MIN_SPB},
};
inline const QuorvelixAmi::ModelInfo<Wave_Test_Model> kWaveTestModel = {
    "Wave_Test_Model",   &Wave_Test_Model::rx_in,        &Wave_Test_Model::rx_out,
    kWaveTestParameters, std::size(kWaveTestParameters), 0};

#endif
