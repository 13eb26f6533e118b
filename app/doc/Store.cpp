/*
 * Keeps clearance values per port in one hash map and moves the whole map to and from a single
 * archive file. CStore's static functions look up a port's record by its long name in the map from
 * GetPortDataMap, which they load first if it has not been read. Load and Save wrap the map's
 * Serialize, which handles the header, count and keys and leaves the fields to CStore::Serialize.
 * The flags m_read and m_damaged carry the outcome of a load to the next save. Load before
 * changing a record: values from the file replace those already held under the same key.
 */
#include "doc/Store.h"

#include "archive/Archive.h"
#include "file/DirectoryMap.h"
#include "pmx/ProfileKeys.h"
#include "win/FrameworkException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <unordered_set>

ARCH_IMPLEMENT_SERIAL(hv::CStore, arch::CObject, 1)

namespace hv
{
namespace
{
// The folder kind of the "Ports and Regions" location.
constexpr int PortsAndRegionsFolder = 2;
constexpr std::int32_t FileHeader = 1;
// Each record starts with its own version, so records of both versions can stand in one file. A
// new layout needs a new number here and its own reading branch in CStore::Serialize.
constexpr std::int32_t RecordVersion = 2;
// Key and the shortest object reference (a class index).
constexpr std::uint64_t SmallestElementSize = 8 + 2;

double ReadDouble(arch::CArchive& ar)
{
    double value = 0;
    ar >> value;
    return value;
}

// Any nonzero byte counts as true. Only m_aboveHat is stored this way; m_depthSign takes four
// bytes, so the two reads cannot be swapped.
bool ReadByteFlag(arch::CArchive& ar)
{
    std::uint8_t value = 0;
    ar >> value;
    return value != 0;
}
} // namespace

// Each field is read in a statement of its own, in file order. A version 2 record takes 41 bytes:
// 4 for the version, 1 for the flag, 8 for each of four distances in metres and 4 for the depth
// sign. Version 1 takes 32, as it lacks the flag and m_hat.
void CStore::Serialize(arch::CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << RecordVersion << static_cast<std::uint8_t>(m_aboveHat) << Metres(m_obstruction)
           << Metres(m_shallowestDepth);
        ar.WriteBool32(m_depthSign);
        ar << Metres(m_hat) << Metres(m_mhw);
        return;
    }
    std::int32_t version = 0;
    ar >> version;
    if (version == 1)
    {
        m_aboveHat = false;
        m_obstruction = pvc::CDistance(ReadDouble(ar), pvc::CDistance::Metres);
        m_shallowestDepth = pvc::CDistance(ReadDouble(ar), pvc::CDistance::Metres);
        m_depthSign = ar.ReadBool32();
        // Version 1 has no such value. Zero makes GetPortData leave the caller's hat as it was.
        m_hat = pvc::CDistance();
        m_mhw = pvc::CDistance(ReadDouble(ar), pvc::CDistance::Metres);
    }
    else if (version == 2)
    {
        m_aboveHat = ReadByteFlag(ar);
        m_obstruction = pvc::CDistance(ReadDouble(ar), pvc::CDistance::Metres);
        m_shallowestDepth = pvc::CDistance(ReadDouble(ar), pvc::CDistance::Metres);
        m_depthSign = ar.ReadBool32();
        m_hat = pvc::CDistance(ReadDouble(ar), pvc::CDistance::Metres);
        m_mhw = pvc::CDistance(ReadDouble(ar), pvc::CDistance::Metres);
    }
    else
    {
        // The record's length is unknown, so nothing after it can be found.
        throw win::CArchiveException(win::CArchiveException::badSchema, ar.GetFileName(),
                                     QStringLiteral("Unknown port data record version %1").arg(version));
    }
}

bool CStore::GetPortData(const CPortStorage& port, bool& aboveHat, pvc::CDistance& obstruction,
                         pvc::CDistance& shallowestDepth, pvc::CDistance& hat, pvc::CDistance& mhw)
{
    CPortDataMap& map = GetPortDataMap();
    if (!map.WasRead())
        map.Load(GetStoreFilePath());
    const CStore* record = port.m_longName ? map.Find(*port.m_longName) : nullptr;
    if (!record)
        return false;
    aboveHat = record->m_aboveHat;
    obstruction = record->m_obstruction;
    shallowestDepth = record->m_shallowestDepth;
    // Only the returned copy is negated: a stored 2 with m_depthSign false comes back as -2. The
    // record keeps both fields, so saving it as version 2 does not change what later lookups
    // return.
    if (!record->m_depthSign)
        shallowestDepth = pvc::CDistance(-Metres(shallowestDepth), pvc::CDistance::Metres);
    if (!record->m_hat.IsZero())
        hat = record->m_hat;
    if (!record->m_mhw.IsZero())
        mhw = record->m_mhw;
    return true;
}

bool CStore::SetPortData(const CPortStorage& port, bool aboveHat, const pvc::CDistance& obstruction,
                         const pvc::CDistance& shallowestDepth, const pvc::CDistance& hat,
                         const pvc::CDistance& mhw)
{
    // Nothing is stored in this case, unlike a false from SaveStore below, which leaves the new
    // values in the map.
    if (!port.m_longName)
        return false;
    CPortDataMap& map = GetPortDataMap();
    // Read first, so the file's other ports are saved with this one.
    if (!map.WasRead())
        map.Load(GetStoreFilePath());
    // Taken after the load, since a load that finds this port in the file frees the old record and
    // would leave the reference dangling.
    CStore& record = map.Get(*port.m_longName);
    record.m_aboveHat = aboveHat;
    record.m_obstruction = obstruction;
    record.m_shallowestDepth = shallowestDepth;
    // The depth is stored as the caller gave it, so GetPortData must not negate it.
    record.m_depthSign = true;
    record.m_hat = hat;
    record.m_mhw = mhw;
    return SaveStore();
}

bool CStore::SaveStore()
{
    return GetPortDataMap().Save(GetStoreFilePath());
}

bool CStore::LoadStore()
{
    return GetPortDataMap().Load(GetStoreFilePath());
}

QString CStore::GetStoreFilePath()
{
    // The folder comes with its trailing "/".
    return file::GetDirectoryMap().GetFolderFor(PortsAndRegionsFolder) + pmx::GetProfileProductName() +
           QStringLiteral(".ppd");
}

// AGEN is left out, so ports that differ only there share a bucket and are told apart by the full
// key comparison. For FIDN 1234 and FIDS 1 the sum is 1235, and 1235 % 17 gives bucket 11. The
// formula also decides the order of elements in the file.
std::size_t CPortDataMap::Bucket(const s57::LongForeignPointer& key)
{
    return static_cast<std::uint32_t>(key.FIDN + key.FIDS) % BucketCount;
}

const CStore* CPortDataMap::Find(const s57::LongForeignPointer& key) const
{
    for (const Element& element : m_buckets[Bucket(key)])
    {
        if (element.first == key)
            return element.second.get();
    }
    return nullptr;
}

// The reference survives later insertions, because a bucket moves its pointers and not the
// records. It ends when SetAt replaces the record of the same key, as a load can do.
CStore& CPortDataMap::Get(const s57::LongForeignPointer& key)
{
    if (const CStore* record = Find(key))
        return const_cast<CStore&>(*record);
    return SetAt(key, std::make_unique<CStore>());
}

CStore& CPortDataMap::SetAt(const s57::LongForeignPointer& key, std::unique_ptr<CStore> record)
{
    std::vector<Element>& bucket = m_buckets[Bucket(key)];
    for (Element& element : bucket)
    {
        if (element.first == key)
        {
            element.second = std::move(record);
            return *element.second;
        }
    }
    // A new key goes before the bucket's older ones, which is the order the file keeps.
    bucket.emplace(bucket.begin(), key, std::move(record));
    // Counts new keys only. Serialize writes this number ahead of the elements and the reader
    // takes exactly that many, so it must match the buckets' contents.
    ++m_count;
    return *bucket.front().second;
}

// The pointers are borrowed from the map. With keys in buckets 11, 11 and 7 added in that order,
// the result is the third, the second, then the first.
std::vector<std::pair<s57::LongForeignPointer, const CStore*>> CPortDataMap::GetElements() const
{
    std::vector<std::pair<s57::LongForeignPointer, const CStore*>> elements;
    elements.reserve(m_count);
    for (const std::vector<Element>& bucket : m_buckets)
    {
        for (const Element& element : bucket)
            elements.emplace_back(element.first, element.second.get());
    }
    return elements;
}

void CPortDataMap::Serialize(arch::CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << FileHeader;
        ar.WriteCount(m_count);
        for (const auto& [key, record] : GetElements())
        {
            ar << key.AGEN << key.FIDN << key.FIDS;
            ar.WriteObject(record);
        }
        return;
    }
    std::int32_t header = 0;
    ar >> header;
    if (header != 1 && header != 2)
        throw win::CArchiveException(win::CArchiveException::badSchema, ar.GetFileName(),
                                     QStringLiteral("Unknown port data file version %1").arg(header));
    const std::uint64_t count = ar.ReadCount();
    const std::optional<std::uint64_t> left = ar.GetBytesLeft();
    // Dividing avoids the overflow that multiplying a huge count could cause. With 61 bytes left
    // at most 6 elements fit, so a count of 7 is refused before the loop. When the remaining size
    // is unknown, the loop runs until a read fails.
    if (left && count > *left / SmallestElementSize)
        throw win::CArchiveException(win::CArchiveException::endOfFile, ar.GetFileName());
    // Every record is written as a new object, so a back reference is a damaged file: it would give one
    // record two owners. The records stay here until the file is read, so that a back reference never
    // names one that a later record of the same port has replaced and freed.
    std::vector<Element> read;
    // Compares addresses, which works because no record in "read" is freed during the loop, so an
    // address cannot be used again for a newer one.
    std::unordered_set<const arch::CObject*> taken;
    const auto keep = [&]
    {
        for (Element& element : read)
            SetAt(element.first, std::move(element.second));
    };
    try
    {
        for (std::uint64_t i = 0; i < count; ++i)
        {
            s57::LongForeignPointer key;
            ar >> key.AGEN >> key.FIDN >> key.FIDS;
            arch::CObject* object = ar.ReadObject(ARCH_RUNTIME_CLASS(CStore));
            if (!object)
                throw win::CArchiveException(win::CArchiveException::badClass, ar.GetFileName());
            if (taken.contains(object))
                throw win::CArchiveException(win::CArchiveException::badIndex, ar.GetFileName());
            // Ownership starts only after the check above; an object seen before already belongs
            // to an element of "read".
            std::unique_ptr<CStore> record(static_cast<CStore*>(object));
            taken.insert(object);
            read.emplace_back(key, std::move(record));
        }
    }
    catch (...)
    {
        // Elements read before the fault go into the map even though the load fails.
        keep();
        throw;
    }
    keep();
}

bool CPortDataMap::Load(const QString& path)
{
    // Set before any attempt, so a missing or unreadable file is not tried again at each lookup.
    m_read = true;
    if (!QFile::exists(path))
        return false;
    // Anything short of the end marks the file as not read in full, until proven otherwise.
    m_damaged = true;
    // A file that exists but cannot be opened stays marked as damaged, so Save has to copy it
    // before replacing it.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    try
    {
        arch::CArchive ar(&file, arch::CArchive::load, 4096);
        Serialize(ar);
        ar.Close();
    }
    catch (const win::CException&)
    {
        return false;
    }
    m_damaged = false;
    return true;
}

bool CPortDataMap::Save(const QString& path)
{
    if (!m_read)
        Load(path);
    if (m_damaged && QFile::exists(path))
    {
        const QString copy = path + QStringLiteral(".damaged");
        // QFile::copy does not overwrite, so an earlier copy has to go first.
        QFile::remove(copy);
        if (!QFile::copy(path, copy))
            return false;
    }
    // A folder chosen in the options, or the default one on a first run, may not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    try
    {
        arch::CArchive ar(&file, arch::CArchive::store, 4096);
        Serialize(ar);
        // Closing inside the try block lets a failure while writing out the last buffered data
        // cancel the save before the commit.
        ar.Close();
    }
    catch (const win::CException&)
    {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return false;
    // Cleared only after the commit. If it stayed set, the next save would put the new file in
    // place of the kept damaged copy.
    m_damaged = false;
    return true;
}

CPortDataMap& GetPortDataMap()
{
    static CPortDataMap map;
    return map;
}
} // namespace hv
