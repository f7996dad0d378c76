// The IBIS-AMI functions that a model library exports, declared once so that
// every model's definitions carry the same C linkage, signature and export
// marking. `long` is the platform's: 64 bits on Linux, 32 bits on Windows.
//
// On Windows only what is marked here leaves the DLL (a DLL with any marked
// symbol exports nothing else), and a function is exported only where a model
// defines it: the pass-through library has no AMI_GetWave. On Linux every
// public symbol stays visible.
#ifndef QUORVELIX_AMIEXPORTS_H
#define QUORVELIX_AMIEXPORTS_H

#ifdef _WIN32
#define QV_AMI_EXPORT __declspec(dllexport)
#else
#define QV_AMI_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

QV_AMI_EXPORT long AMI_Init(double* impulse_matrix, long row_size, long aggressors,
                            double sample_interval, double bit_time, char* AMI_parameters_in,
                            char** AMI_parameters_out, void** AMI_memory_handle, char** msg);

QV_AMI_EXPORT long AMI_GetWave(double* wave, long wave_size, double* clock_times,
                               char** AMI_parameters_out, void* AMI_memory);

QV_AMI_EXPORT long AMI_Close(void* AMI_memory);

} // extern "C"

#endif
