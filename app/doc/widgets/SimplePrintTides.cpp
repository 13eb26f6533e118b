#include "doc/widgets/SimplePrintTides.h"

#include "env/Boundary.h"

void CSimplePrintTides::Print()
{
    try
    {
        env::ConvertExceptions(__FILE__, __LINE__, [this] { mfcx::CSimplePrint::Print(); });
    }
    catch (const CExceptionCancelled&)
    {
        // The user's own choice: nothing to show, and the records of the way out are dropped.
        env::GetThreadContexts().TakeAll();
    }
    catch (const env::CExceptionBase& e)
    {
        env::SProblem problem = env::MakeProblem(e);
        problem.iconId = kFailureIcon;
        env::Report(problem);
    }
}
