#pragma once
// The per-port user data: the clearance values the user entered for a port, kept for the whole process
// under the port's long name and saved as a whole to "<Ports and Regions folder><profile name>.ppd".
//
// The file is an object archive: DWORD header 1 (1 and 2 are read), the map's count, then per port the
// 8-byte long name (AGEN, FIDN, FIDS) and a "CStore" object (record version 2 written; 1 and 2 read).
//
// A save never loses records: the file is read before the first save, a file that could not be read in
// full is first kept beside itself as "<name>.damaged", and the new file replaces the old one only once
// written completely. Used on the user-interface thread.

#include "archive/Object.h"
#include "pvc/Distance.h"
#include "s57/DataRecord.h"

#include <QString>

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace hv
{
// A port's key into the store: its feature's long name.
struct CPortStorage
{
    const s57::LongForeignPointer* m_longName = nullptr;
};

// The values of one port.
class CStore : public arch::CObject
{
    ARCH_DECLARE_SERIAL(CStore)
public:
    bool m_aboveHat = false;
    pvc::CDistance m_obstruction;
    pvc::CDistance m_shallowestDepth;
    // False: m_shallowestDepth holds the depth with the opposite sign (records of earlier releases).
    bool m_depthSign = false;
    pvc::CDistance m_hat;
    pvc::CDistance m_mhw;

    // Writes a version 2 record; reads version 1 or 2 and raises CArchiveException::badSchema for any
    // other, whose remaining bytes cannot be found.
    void Serialize(arch::CArchive& ar) override;

    // The process's store. False, outputs untouched, when the port has no record; HAT and MHHW/MHWS
    // stay untouched too when stored as exactly 0. The first call reads the file.
    static bool GetPortData(const CPortStorage& port, bool& aboveHat, pvc::CDistance& obstruction,
                            pvc::CDistance& shallowestDepth, pvc::CDistance& hat, pvc::CDistance& mhw);
    // Stores the values and saves the store; false when the save failed (the values stay stored).
    static bool SetPortData(const CPortStorage& port, bool aboveHat, const pvc::CDistance& obstruction,
                            const pvc::CDistance& shallowestDepth, const pvc::CDistance& hat,
                            const pvc::CDistance& mhw);
    static bool SaveStore();
    static bool LoadStore();
    static QString GetStoreFilePath();
};

// The map of ports to records with its file, behind CStore's process-wide functions.
class CPortDataMap
{
public:
    CPortDataMap() = default;
    CPortDataMap(const CPortDataMap&) = delete;
    CPortDataMap& operator=(const CPortDataMap&) = delete;

    // Null when the port has no record.
    const CStore* Find(const s57::LongForeignPointer& key) const;
    // The port's record, created (all zero) when missing.
    CStore& Get(const s57::LongForeignPointer& key);
    std::size_t GetCount() const { return m_count; }
    // Every element in the order the file holds them: by bucket, newest first within a bucket.
    std::vector<std::pair<s57::LongForeignPointer, const CStore*>> GetElements() const;

    // Reads the file into the map (existing keys get the file's values). False for a missing file, a
    // header other than 1 or 2, or a damaged file; the elements read before a failure stay.
    bool Load(const QString& path);
    // Writes the whole map through a temporary file. Before the first save in the map's life the file
    // is read; a file not read in full is copied to path + ".damaged" first (no save without the copy).
    bool Save(const QString& path);
    bool WasRead() const { return m_read; }
    bool IsFileDamaged() const { return m_damaged; }

    // Reads or writes the header and the map; loading raises the archive's exceptions.
    void Serialize(arch::CArchive& ar);

private:
    static constexpr std::size_t BucketCount = 17;
    static std::size_t Bucket(const s57::LongForeignPointer& key);
    // Returns the record now stored under key.
    CStore& SetAt(const s57::LongForeignPointer& key, std::unique_ptr<CStore> record);

    using Element = std::pair<s57::LongForeignPointer, std::unique_ptr<CStore>>;
    std::array<std::vector<Element>, BucketCount> m_buckets;
    std::size_t m_count = 0;
    bool m_read = false;
    bool m_damaged = false;
};

// The process's map.
CPortDataMap& GetPortDataMap();
} // namespace hv
