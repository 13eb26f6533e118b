#pragma once
// The volume that holds a path: its mount point (from /proc/self/mountinfo), label (/dev/disk/by-label)
// or else its source, file system type, serial (f_fsid), longest name (f_namemax) and mount flags.

#include "win/Types.h"

#include <QString>

namespace winx
{
class CVolumeInfo
{
public:
    // Drive kinds, as the description names them.
    enum EDriveType : UINT
    {
        kDriveUnknown = 0,
        kDriveNoRootDir = 1,
        kDriveRemovable = 2,
        kDriveFixed = 3,
        kDriveRemote = 4,
        kDriveCdRom = 5,
        kDriveRamDisk = 6,
    };

    // An empty path means the current folder.
    explicit CVolumeInfo(const QString& path);

    UINT GetDriveType() const { return m_driveType; }
    // "/home [HDD,ext4] data", or "/media/card [FDD] Drive not ready" when the volume cannot be read.
    QString GetDescription() const;

    const QString& GetRoot() const { return m_root; }
    const QString& GetVolumeName() const { return m_volumeName; }
    const QString& GetFileSystemName() const { return m_fileSystemName; }
    DWORD GetSerialNumber() const { return m_serialNumber; }
    DWORD GetMaximumComponentLength() const { return m_maximumComponentLength; }
    DWORD GetFileSystemFlags() const { return m_fileSystemFlags; }
    bool IsReadable() const { return m_readable; }

private:
    QString m_root;
    QString m_volumeName;
    QString m_fileSystemName;
    DWORD m_serialNumber = 0;
    DWORD m_maximumComponentLength = 0;
    DWORD m_fileSystemFlags = 0;
    bool m_readable = false;
    UINT m_driveType = kDriveNoRootDir;
};
} // namespace winx
