/*
 * Owns a cell's features by reference count and moves the whole cell to and from an archive. Both
 * feature lists hold one reference per entry, taken by the Add methods and given back together
 * when the cell dies or is loaded again. A load drops the old features, reads the plain values
 * into a temporary cell and the lists and index into this one, and copies the values over only
 * once the holder check has passed. The index is read and written after the discrete list because
 * it works on that list. Numbering comes last, as it depends on the final order of both lists.
 */
#include "s57/Cell.h"

#include "archive/Archive.h"
#include "env/ContextScope.h"
#include "mfcx/ArchiveSchema.h"
#include "pmx/NumberText.h"
#include "s57/CellCatalyst.h"
#include "s57/Feature.h"
#include "s57/FeatureRecord.h"
#include "s57/HolderTally.h"
#include "vc/ReferenceCount.h"

#include <QFile>
#include <QTextStream>

ARCH_IMPLEMENT_SERIAL(s57::CCell, arch::CObject, 1)

namespace s57
{
namespace
{
// Schema bounds given to the archive in both directions. A further stored value needs a higher
// CurrentSchema and its own schema test in the loading branch, because older archives do not
// contain it.
constexpr DWORD OldestSchema = 2;
constexpr DWORD CurrentSchema = 6;

// Walks the slaves depth first and extends the label at each level: the second slave of the first
// slave of feature 3 is printed as 3.1.2. The recursion ends at a feature without slaves.
void DumpSlaves(QTextStream& out, const CFeature& feature, const QString& label, unsigned options)
{
    int i = 0;
    for (CFeature::CSlaveIterator it(feature); it.Next();)
    {
        const QString slaveLabel = label + u'.' + QString::number(++i);
        out << "  " << slaveLabel << " =>";
        it.GetSlave()->DumpText(out, 4, options);
        out << "\n";
        DumpSlaves(out, *it.GetSlave(), slaveLabel, options);
    }
}
} // namespace

CCell::~CCell()
{
    ReleaseFeatures();
}

// Gives back one reference per list entry, so a feature entered twice is released twice, matching
// its two AddRef calls. The lists are emptied afterwards so that no released pointer stays
// reachable.
void CCell::ReleaseFeatures() noexcept
{
    for (CFeature* f : m_discrete)
        vc::ReleaseReference<CFeature>(f);
    for (CFeature* f : m_dependent)
        vc::ReleaseReference<CFeature>(f);
    m_discrete.clear();
    m_dependent.clear();
}

void CCell::OnLoadAbandoned() noexcept
{
    // The archive deletes every feature it made; none of them is this cell's to release.
    m_discrete.clear();
    m_dependent.clear();
    // The index was built over the features just forgotten, so it is replaced by an empty one
    // along with them.
    m_index = CFeatureSpatialIndex();
}

CFeature* CCell::CreateFeature_NoGeo(const SFeatureContext& context)
{
    return new CFeature_NoGeo(context);
}

CFeature* CCell::CreateFeature_Point(const SFeatureContext& context)
{
    return new CFeature_Point(context);
}

CFeature* CCell::CreateFeature_Line(const SFeatureContext& context)
{
    return new CFeature_Line(context);
}

CFeature* CCell::CreateFeature_Area(const SFeatureContext& context)
{
    return new CFeature_Area(context);
}

CFeature* CCell::CreateFeature_Sounding(const SFeatureContext& context)
{
    return new CFeature_Sounding(context);
}

// A feature fresh from a factory goes from count 0 to 1 here, and ReleaseFeatures later takes that
// reference back.
void CCell::AddDiscreteFeature(CFeature* feature)
{
    feature->AddRef();
    m_discrete.push_back(feature);
}

void CCell::AddDependentFeature(CFeature* feature)
{
    feature->AddRef();
    m_dependent.push_back(feature);
}

// Because m_discrete is reordered, sequence numbers given earlier no longer follow list positions;
// NumberFeatures restores that.
void CCell::BuildSpatialIndex(std::vector<std::uint32_t>* previous)
{
    m_index.Build(m_discrete, m_extent, previous);
}

// With 3 discrete and 2 dependent features the numbers are 1 to 3 and 4 to 5, and 5 is returned.
// CFeatureIterator visits the lists in the opposite order, so its steps do not match these
// numbers.
int CCell::NumberFeatures()
{
    int number = 0;
    for (CFeature* f : m_discrete)
        f->SetSequenceNumber(++number);
    for (CFeature* f : m_dependent)
        f->SetSequenceNumber(++number);
    return number;
}

void CCell::Serialize(arch::CArchive& ar)
{
    env::CContextScope scope(u"Serializing Cell", u"CCell::Serialize()", "Cell", __LINE__);
    if (ar.IsStoring())
    {
        mfcx::CArchiveSchema schema(ar, OldestSchema, CurrentSchema);
        // The order of these writes is the file layout, and the loading branch must read in the
        // same order.
        ar << m_compilationScale << m_usage;
        m_extent.SerializeDegrees(ar);
        ar << m_edition << m_update;
        m_issueDate.Serialize(ar);
        m_updateApplicationDate.Serialize(ar);
        ar << m_verticalDatum << m_soundingDatum << m_agency << m_positioningUnits << m_depthUnits << m_heightUnits
           << m_comment;
        SerializeFeatureList(ar, m_discrete);
        SerializeFeatureList(ar, m_dependent);
        m_index.Serialize(ar, m_discrete);
        return;
    }

    // Read into a fresh cell so that a failure leaves this one empty rather than half read.
    ReleaseFeatures();
    CHolderTally holders(ar);
    // Supplies the defaults for values an older schema lacks: a schema 2 archive leaves edition 1
    // and update 0. Its feature lists stay empty, so its destructor releases nothing.
    CCell loaded;
    const mfcx::CArchiveSchema schema(ar, OldestSchema, CurrentSchema);
    ar >> loaded.m_compilationScale >> loaded.m_usage;
    loaded.m_extent.SerializeDegrees(ar);
    if (schema >= 3)
        ar >> loaded.m_edition >> loaded.m_update;
    loaded.m_issueDate.Serialize(ar);
    if (schema >= 3)
        loaded.m_updateApplicationDate.Serialize(ar);
    if (schema >= 4)
        ar >> loaded.m_verticalDatum >> loaded.m_soundingDatum >> loaded.m_agency;
    // Positioning units came with a later schema but lie before the depth units. A schema 5
    // archive therefore goes straight from the agency to the depth units.
    if (schema >= 6)
        ar >> loaded.m_positioningUnits;
    if (schema >= 5)
        ar >> loaded.m_depthUnits >> loaded.m_heightUnits >> loaded.m_comment;
    // The lists go straight into this cell, so that an abandoned load finds them here to forget.
    SerializeFeatureList(ar, m_discrete);
    SerializeFeatureList(ar, m_dependent);
    m_index.Serialize(ar, m_discrete);
    holders.Check();

    // Reached only when every read and the holder check succeeded; an exception before this point
    // leaves these members as they were.
    m_compilationScale = loaded.m_compilationScale;
    m_usage = loaded.m_usage;
    m_extent = loaded.m_extent;
    m_edition = loaded.m_edition;
    m_update = loaded.m_update;
    m_issueDate = loaded.m_issueDate;
    m_updateApplicationDate = loaded.m_updateApplicationDate;
    m_verticalDatum = loaded.m_verticalDatum;
    m_soundingDatum = loaded.m_soundingDatum;
    m_agency = loaded.m_agency;
    m_positioningUnits = loaded.m_positioningUnits;
    m_depthUnits = loaded.m_depthUnits;
    m_heightUnits = loaded.m_heightUnits;
    m_comment = loaded.m_comment;
    if (const QIODevice* file = ar.GetFile(); file && !file->isSequential())
    {
        // The estimate is twice the file size, computed in 64 bits and capped to fit the member: 3
        // MB gives 6 MB, while 1.5 GB would double past the 32-bit limit and gives INT32_MAX. A
        // sequential device has no usable size, so the former estimate stays.
        const qint64 size = file->size();
        m_memoryEstimate = static_cast<std::int32_t>(std::min<qint64>(2 * size, INT32_MAX));
    }
    NumberFeatures();
}

void CCell::LoadFromCellFile(const QString& path)
{
    env::CContextScope scope(u"De-Serialising cell data", path, "Cell", __LINE__);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw win::CFileException(win::CFileException::fileNotFound, -1, path);
    arch::CArchive ar(&file, arch::CArchive::load, 4096);
    ar.SetFileName(path);
    // The two header words are read only to move the archive on to the cell itself; their values
    // are not used.
    std::uint32_t first = 0, second = 0;
    ar >> first >> second;
    ar.SerializeRoot(*this);
    ar.Close();
}

void CCell::DumpText(QTextStream& out) const
{
    out << static_cast<qulonglong>(m_discrete.size() + m_dependent.size()) << " Features. " << static_cast<qulonglong>(m_discrete.size()) << " Discrete Features.\n";
    out << "Cell extent: " << m_index.GetDirectionalRect().ToString()
        << ", with lights: " << m_index.GetOuterRect().ToString() << "\n";
    const unsigned options = GetDefaultDumpOptions();
    int number = 0;
    for (const CFeature* f : m_discrete)
    {
        const QString label = pmx::FormatNumberWhole(++number, LOCALE_USER_DEFAULT);
        out << label << " =>";
        f->DumpText(out, 2, options);
        out << "\n";
        DumpSlaves(out, *f, label, options);
    }
}

// Advances before reading, which is why the index starts at -1. With 2 dependent and 1 discrete
// feature, the third call runs past the dependents, switches to the discrete list at index 0 and
// returns its feature; the fourth returns false. After that GetFeature still gives the last
// feature.
bool CCell::CFeatureIterator::Next()
{
    ++m_index;
    if (!m_discreteOnly)
    {
        if (m_index < static_cast<std::ptrdiff_t>(m_cell->m_dependent.size()))
        {
            m_current = m_cell->m_dependent[static_cast<std::size_t>(m_index)];
            return true;
        }
        m_discreteOnly = true;
        m_index = 0;
    }
    if (m_index < static_cast<std::ptrdiff_t>(m_cell->m_discrete.size()))
    {
        m_current = m_cell->m_discrete[static_cast<std::size_t>(m_index)];
        return true;
    }
    return false;
}
} // namespace s57
