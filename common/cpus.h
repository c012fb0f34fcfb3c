// UsableCpus: the CPUs this process may run on (its affinity: a taskset, a
// container's share), not the machine's. Steps size their worker threads by
// it: more busy threads than CPUs only take turns, and a thread that others
// wait for (a writer, the last slice) then waits for its turn too.
#ifndef ORVAN_COMMON_CPUS_H_
#define ORVAN_COMMON_CPUS_H_

namespace orvan {

// At least 1.
int UsableCpus();

}  // namespace orvan

#endif  // ORVAN_COMMON_CPUS_H_
