// Zelvane: tide predictions for the navigator.

#include "zelvane/HavrunApp.h"
#include "zelvane/ZelvaneApplication.h"

#include "winx/RuntimeFolder.h"

namespace
{
// The application object exists before the program's main runs, as the other process-wide objects do.
CHavrunApp theApp;
} // namespace

int main(int argc, char** argv)
{
    // Before Qt starts: without the folder Qt warns on each use of it.
    winx::EnsureRuntimeFolder();
    CZelvaneApplication application(argc, argv);
    int result = 0;
    if (theApp.InitInstance(application.arguments()))
        result = theApp.Run();
    const int exitResult = theApp.ExitInstance();
    return result != 0 ? result : exitResult;
}
