/*
 * AmiParamParser.h - typed lookups in an IBIS-AMI parameter string.
 *
 * A model builds one ParamParser from the parameter string that AMI_Init
 * receives and asks for each parameter by its dotted path: the root branch's
 * name, the names of the branches on the way and the leaf name, joined by
 * dots (Redriver_FRL_Signal_Path.EQ). Only the first value of a leaf is
 * used. A string that does not parse makes every lookup fail, so the model
 * keeps its defaults.
 */
#ifndef QV_AMI_PARAM_PARSER_H
#define QV_AMI_PARAM_PARSER_H

#include "ami.h"

namespace QuorvelixModelBuilder {
namespace AMI {

class ParamParser {
public:
    /* Parses a copy of the text. A null text parses as nothing: every lookup
     * fails. */
    explicit ParamParser(const char *szText);
    ~ParamParser();

    ParamParser(const ParamParser &) = delete; /* owns its tree */
    ParamParser &operator=(const ParamParser &) = delete;

    /* Each GetValue answers true and stores the leaf's first value when the
     * leaf exists and that value has the type asked for; otherwise false with
     * the value untouched. */

    /* An integer or float value (a quoted number is a string). */
    bool GetValue(double &dValue, const char *szName) const;
    /* As the double lookup, converted toward zero; a value beyond the int
     * range gives INT_MIN or INT_MAX, a NaN is refused. */
    bool GetValue(int &iValue, const char *szName) const;
    /* A True or False value. */
    bool GetValue(bool &bValue, const char *szName) const;
    /* A string value without its first and last characters (the quotes of a
     * quoted text; a value of one or two characters gives the empty text).
     * A non-null szValue is released with delete[] first; the new text is
     * the caller's, to be released with delete[]. */
    bool GetValue(char *&szValue, const char *szName) const;

    /* The first leaf, in text order, whose dotted path is szName (exact,
     * case-sensitive); null when none or when the text did not parse. */
    const LEAF_STRUCT *GetLeaf(const char *szName) const;

    bool m_bIsValid; /* the text parsed */

private:
    PTREE m_pOutTree; /* null when parsing failed */

    const LEAF_STRUCT *FindLeafWithName(const BRANCH_STRUCT *pBranch, const char *szName,
                                        const char *szPrefix) const;
    bool IsParamLeafBranch(const BRANCH_STRUCT *pBranch) const;
    const VALUE_STRUCT *FirstValue(const char *szName, int eType1, int eType2) const;
};

} // namespace AMI
} // namespace QuorvelixModelBuilder

#endif /* QV_AMI_PARAM_PARSER_H */
