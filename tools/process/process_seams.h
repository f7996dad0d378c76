/*
 * process_seams.h - the tests' seam of the process library, asked by
 * process.cpp at the few points where a test needs to make a start fail, a
 * child crash or end as a kill ends it, or the job object go missing.
 *
 * process_seams.cpp is the seam: only the tests' own build of a program
 * links it (qv_process_seams, ibis_checker_seams), and it reads its
 * variables from the environment (it says each). process_no_seams.cpp, in
 * every shipped program, answers each question with "nothing", so that a
 * shipped program reads none of them. The seam calls nothing of
 * process.cpp: what it reads its numbers with and whether this program was
 * started for a verdict come from verdict_channel.cpp, below both.
 */
#ifndef QV_PROCESS_SEAMS_H
#define QV_PROCESS_SEAMS_H

#include <string>
#include <vector>

#include "process.h"

namespace QvProcess {

namespace Seam {

/* What the seam makes of one start: a refusal (the start fails with
 * refusal as its outcome, nothing runs), or variables for the child's
 * environment, by which the child ends where the seam says. */
struct Start {
    bool bRefused = false;
    Outcome refusal;
    std::vector<std::string> environment;
};

/* Taken once per start of a command, in the order of the starts. */
Start TakeStart(const Command &command);

/* True when the job object that ends the children with this process is to
 * be taken as one the system would not make (Windows). */
bool RefusesJob();

/* Called in a program started for a verdict once it has said it. */
void AfterVerdict();

} // namespace Seam
} // namespace QvProcess

#endif /* QV_PROCESS_SEAMS_H */
