// Writes the server's type library, made from the contract description, as a source file that the
// server library compiles in (its type-library resource), and optionally as a library file.
//   MakeTypeLibResource <resource.cpp> [<library file>]
#include "api/ZvkespContract.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <resource.cpp> [<library file>]\n", argv[0]);
        return 2;
    }
    const QByteArray library = com::WriteTypeLib(ZvkespContract());
    QByteArray source = "// Generated from the contract description; do not edit.\n"
                        "// The server's type-library resource: the library file's bytes, kept in the module.\n"
                        "extern \"C\" __attribute__((used, visibility(\"hidden\"))) const unsigned char "
                        "zvkesp_typelib_resource[] = {";
    for (qsizetype i = 0; i < library.size(); ++i)
    {
        if (i % 16 == 0)
            source += "\n   ";
        source += ' ' + QByteArray::number(static_cast<unsigned char>(library[i])) + ',';
    }
    source += "\n};\n";
    const auto write = [](const char* path, const QByteArray& bytes)
    {
        QSaveFile file(QString::fromLocal8Bit(path));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        {
            std::fprintf(stderr, "cannot write %s\n", path);
            return false;
        }
        return true;
    };
    if (!write(argv[1], source))
        return 1;
    if (argc > 2 && !write(argv[2], library))
        return 1;
    return 0;
}
