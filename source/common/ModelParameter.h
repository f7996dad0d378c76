// One row of a model's parameter table: an AMI parameter that AMI_Init reads
// as a double from the parameter string, under "<model class>.<name>".
//
// A generated model's class holds its table (Model::kParameters, written by
// the model generator from the netlist): the entry layer reads the
// parameters from it, and the tests, the settling sweep and the benchmarks
// take each parameter's default and accepted values from it. A hand-written
// model's table (the entry layer's tests) names only the first two fields.
#ifndef QUORVELIX_MODELPARAMETER_H
#define QUORVELIX_MODELPARAMETER_H

namespace QuorvelixAmi {

template <class Model>
struct ModelParameter {
    const char* name;      // leaf name under the model class name
    double Model::*member; // model variable the value is read into
    // The constructor's value of the member.
    double defaultValue = 0.0;
    // The values the parameter accepts: least, least + 1, ..., most, those
    // that select an input of every multiplexer it controls.
    double least = 0.0;
    double most = 0.0;
};

} // namespace QuorvelixAmi

#endif
