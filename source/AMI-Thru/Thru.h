// The pass-through model: one unit gain G1 between the input port tx_in and
// the output port tx_out, in the generated-model pattern that the FRL and
// TMDS models follow at scale: public ports and model variables, then the
// blocks and one owned item of storage per connection, with inner _CirBuf
// buffers standing for the model ports inside the graph.
#ifndef QUORVELIX_THRU_H
#define QUORVELIX_THRU_H

#include "CircularBuffer.h"
#include "DFModel.h"
#include "PrimitiveBlocks.h"

class Thru : public QuorvelixModelBuilder::DFModel {
public:
    QuorvelixModelBuilder::CircularBuffer<double> tx_in;
    QuorvelixModelBuilder::CircularBuffer<double> tx_out;

    double Bit_Time;
    double Samples_Per_Bit;

    Thru();
    ~Thru() override;
    // The connection storage is owned through raw pointers: one owner only.
    Thru(const Thru&) = delete;
    Thru& operator=(const Thru&) = delete;

    bool Setup() override;
    bool Initialize() override;
    bool Run() override;
    bool Finalize() override;

private:
    void DeleteBuffers();

    QuorvelixModelBuilder::Gain<double> G1;

    double* m_pBuffer_tx_in_To_G1_input;
    QuorvelixModelBuilder::CircularBuffer<double> tx_in_CirBuf;
    double* m_pBuffer_G1_output_To_tx_out;
    QuorvelixModelBuilder::CircularBuffer<double> tx_out_CirBuf;
};

#endif
