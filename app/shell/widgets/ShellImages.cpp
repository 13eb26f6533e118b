#include "shell/widgets/ShellImages.h"

#include "mfcx/widgets/Resources.h"

#include <QDirIterator>
#include <QFileInfo>

namespace tide
{
void RegisterShellImages()
{
    mfcx::CResourceRegistry& resources = mfcx::CResourceRegistry::Instance();
    QDirIterator files(kShellImagesFolder, QDir::Files);
    while (files.hasNext())
    {
        const QString path = files.next();
        bool isId = false;
        const int id = QFileInfo(path).completeBaseName().toInt(&isId);
        // An id that already has a picture keeps it: a layer or a test may have set its own.
        if (isId && resources.ImagePath(id).isEmpty())
            resources.SetImage(id, path);
    }
}
} // namespace tide
