#pragma once
// Whether a file can be handed to the dynamic loader without risk: the loader maps a library's segments
// and a segment that lies past the file's end faults (SIGBUS) on first touch, inside dlopen, where no
// caller can recover. A library cut short (a broken copy, a full disk) must instead fail to load.

#include <QByteArrayView>

#include <cstdint>

namespace com
{
// True when image (the file's first bytes, at least through its program headers) starts a shared object
// or executable of this process's class, byte order and machine whose every loadable segment lies within
// fileSize bytes. Reads only inside image.
bool IsLoadableElfImage(QByteArrayView image, std::uint64_t fileSize);

// The bytes IsLoadableElfImage needs of a file: its header and program headers, at most this many.
inline constexpr std::uint64_t kElfHeadLimit = 1 << 20;
} // namespace com
