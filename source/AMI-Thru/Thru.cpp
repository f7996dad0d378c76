/*
 * Passes one sample per Run from tx_in through the gain G1 to tx_out, by way of two one-item
 * buffers that Initialize allocates and Finalize frees, so Run is valid only between those two.
 */
#include "Thru.h"

Thru::Thru()
    : Bit_Time(1.666666666666667e-10), Samples_Per_Bit(16.0), m_pBuffer_tx_in_To_G1_input(nullptr),
      m_pBuffer_G1_output_To_tx_out(nullptr)
{
}

Thru::~Thru()
{
    DeleteBuffers();
}

bool Thru::Setup()
{
    G1.m_Gain = 1.0;
    bool status = G1.Setup();
    tx_in.SetRate(1);
    tx_out.SetRate(1);
    return status;
}

bool Thru::Initialize()
{
    // A repeated Initialize frees the storage of the previous one first.
    DeleteBuffers();
    m_pBuffer_tx_in_To_G1_input = new double[1];
    tx_in_CirBuf.SetBuffer(m_pBuffer_tx_in_To_G1_input, 1, 1, 0);
    // Shares its double with tx_in_CirBuf, so G1 reads what Run copies in.
    G1.input.SetBuffer(m_pBuffer_tx_in_To_G1_input, 1, 1, 0);
    m_pBuffer_G1_output_To_tx_out = new double[1];
    tx_out_CirBuf.SetBuffer(m_pBuffer_G1_output_To_tx_out, 1, 1, 0);
    G1.output.SetBuffer(m_pBuffer_G1_output_To_tx_out, 1, 1, 0);
    return G1.Initialize();
}

bool Thru::Run()
{
    tx_in.Copy(0, &tx_in_CirBuf, 0, 1);
    bool status = G1.Run();
    // Copied even when G1 fails; only the returned status tells.
    tx_out_CirBuf.Copy(0, &tx_out, 0, 1);
    return status;
}

bool Thru::Finalize()
{
    bool status = G1.Finalize();
    DeleteBuffers();
    return status;
}

// Nulling the pointers lets Finalize, a repeated Initialize and the destructor each call this
// without a double free.
void Thru::DeleteBuffers()
{
    delete[] m_pBuffer_tx_in_To_G1_input;
    m_pBuffer_tx_in_To_G1_input = nullptr;
    delete[] m_pBuffer_G1_output_To_tx_out;
    m_pBuffer_G1_output_To_tx_out = nullptr;
}
