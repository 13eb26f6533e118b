#pragma once
// The pictures of the program's frame: toolbar and menu glyphs, the list's value images, the tree's state
// icons, the program icon and the start-up picture. They are built into the program as Qt resources
// (tools/draw_shell_images.py draws them), one file a resource id.

#include <QString>

namespace tide
{
// The resource folder of the pictures; each file in it is named by its image id ("336.png").
inline const QString kShellImagesFolder = QStringLiteral(":/hv/shell");

// Gives the resource registry every picture of the folder whose id has none yet. Safe to call again.
void RegisterShellImages();
} // namespace tide
