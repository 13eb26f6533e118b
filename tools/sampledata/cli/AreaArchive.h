#pragma once
// The archive of all area cells ("0003_UK.tides") made from the area files' bytes.

#include <QByteArray>
#include <QString>

#include <map>

namespace sampledata
{
// Loads each "areas/0003_NN.hvArea" of files into an area data cell and stores them all in one archive.
// Throws what the cell loader throws for a file it cannot read.
QByteArray AreaArchive(const std::map<QString, QByteArray>& files);
} // namespace sampledata
