#pragma once
// Tests of a load's threaded paths: a worker count forced for a scope.

#include "s57/ParallelJobs.h"

namespace s57test
{
// Workers for every load of the scope, small inputs included; back to the machine's own at the end.
class CThreadedLoads
{
public:
    explicit CThreadedLoads(int workers)
    {
        s57::CParallelJobs::SetDefaultWorkersForTests(workers);
        s57::CParallelJobs::SetThreadsOnSmallWorkForTests(workers > 0);
    }
    ~CThreadedLoads()
    {
        s57::CParallelJobs::SetDefaultWorkersForTests(-1);
        s57::CParallelJobs::SetThreadsOnSmallWorkForTests(false);
    }
    CThreadedLoads(const CThreadedLoads&) = delete;
    CThreadedLoads& operator=(const CThreadedLoads&) = delete;
};
} // namespace s57test
