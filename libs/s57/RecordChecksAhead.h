#pragma once
// The record checks of a big cell load run ahead on helper threads. The records are cut by their places
// into runs of bytes; a job whose run has not been walked yet walks the record lengths of every run up to
// its own that nobody has walked, or leaves that to the job walking already, and then checks its records
// as the loader would (the base
// check, then the vector or feature checks by the record's level one tag) into its own log, stopping at
// the first record whose check throws. The loader, at each record, takes the outcome instead of
// checking: the record's lines go to its log and what the check threw is rethrown there, with the
// context lines the check's scopes left, so the load reads exactly as if it had checked the record
// itself. A record the jobs did not check as the loader would (not walked, beyond a failure, checked as
// the other kind) is left to the loader.
//
// The checks read nothing but the record, the descriptive record, the product, the exchange purpose and
// the settings, so the jobs read copies: the descriptive record keeps the last field it was asked for,
// which threads must not share.
//
// With a maker, the jobs also make what the loader makes of a vector record whose checks passed, as far
// as the record alone gives it; the loader takes that with the record's checks instead of reading the
// record itself.

#include "iso8211/DataDescriptiveRecord.h"
#include "s57/CheckSettings.h"
#include "s57/FeatureRecord.h"
#include "s57/ParallelJobs.h"
#include "s57/VectorEdge.h"
#include "s57/VectorRecord.h"

#include "env/ContextScope.h"
#include "pmx/Logger.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace s57
{
// The length of the record at `offset` when its leader gives it in plain digits and the record fits in
// the data, else 0: the length the record itself reads then, so that a walk by these lengths steps
// where one pass over the records would, and stops where the reader must look itself.
std::uint32_t PlainRecordLength(const std::byte* data, std::uint32_t length, std::uint32_t offset);

// What a maker made of one vector record: nothing (kind eNone), a point or soundings made whole, or an
// edge read as far as its record alone gives it.
struct SVectorAhead
{
    enum EKind : std::uint8_t
    {
        eNone,
        eIsolated,
        eSounding,
        eConnected,
        eEdge
    };
    EKind kind = eNone;
    RecordName name;
    std::uint32_t recordLength = 0;
    // A CVector_Point, CVector_Sounding or CVector_Edge by kind, with no reference taken.
    std::unique_ptr<arch::CObject> vector;
    SEdgeAhead edge;
};

class CRecordChecksAhead
{
public:
    // Below this many bytes of records the threads cost more than they save.
    static constexpr std::uint32_t kMinBytes = 1u << 20;
    // Makes what it can of a vector record whose checks passed into the entry, on a helper thread; what it
    // throws leaves the record to the loader.
    using VectorMaker = std::function<void(const CVectorRecord&, SVectorAhead&)>;

    // Starts the checks of the records from `offset` to the end. Null when no helper thread may run or
    // the records are too few. `data` must outlive the table.
    static std::unique_ptr<CRecordChecksAhead> Start(const std::byte* data, std::uint32_t length,
                                                     std::uint32_t offset, int product, int exchangePurpose,
                                                     const SCheckSettings& settings, VectorMaker maker = {});
    CRecordChecksAhead(const CRecordChecksAhead&) = delete;
    CRecordChecksAhead& operator=(const CRecordChecksAhead&) = delete;
    ~CRecordChecksAhead();

    // For the records in order of their places: whether the record at `offset` was checked ahead. When it
    // was and its base check threw, that is rethrown here.
    bool TakeBase(std::uint32_t offset)
    {
        if (m_next != m_end && *m_next == offset)
        {
            m_state = m_states[m_next - m_offsets];
            ++m_next;
            if (m_state & kBaseThrew)
                Rethrow();
            return m_state != 0;
        }
        return TakeBaseSlowly(offset);
    }
    // For the record TakeBase took last, made as the kind the loader checks it as: whether its checks of
    // that kind ran ahead. When they did, their lines go to `log` and what they threw is rethrown; when
    // they passed, the record keeps what they read of it (its name, a feature's identity).
    bool TakeKind(const CVectorRecord& record, pmx::CLogger& log)
    {
        if (!TakeKind(kVector, log))
            return false;
        record.KeepRecordName(Facts().name);
        return true;
    }
    bool TakeKind(const CFeatureRecord& record, pmx::CLogger& log)
    {
        if (!TakeKind(kFeature, log))
            return false;
        const SFacts& facts = Facts();
        record.KeepRecordName(facts.name);
        // Checks that passed have read each of these with status 9.
        CFeatureRecord::SIdentity identity;
        identity.prim = facts.prim;
        identity.objl = facts.objl;
        identity.grup = facts.grup;
        record.KeepIdentity(identity);
        return true;
    }

    // For the records in order of their places, in place of TakeBase and TakeKind: the vector made of the
    // record at `offset`, with the record's check lines gone to `log`; null, taking nothing, when none was
    // made. The loader takes the entry's vector.
    SVectorAhead* TakeVector(std::uint32_t offset, pmx::CLogger& log);

    std::size_t GetChunkCount() const noexcept { return m_chunks.size(); }

private:
    // A record's outcome: 0 when it was not checked ahead.
    enum : std::uint8_t
    {
        kVector = 1,    // checked as a vector record
        kFeature = 2,   // checked as a feature record
        kLines = 4,     // its checks wrote lines
        kKindThrew = 8, // its vector or feature checks threw
        kBaseThrew = 16 // its base check threw
    };
    // What a record's checks that passed read of it.
    struct SFacts
    {
        RecordName name;
        std::uint16_t objl = 0;
        std::uint8_t prim = 0;
        std::uint8_t grup = 0;
    };
    struct SLine
    {
        std::uint32_t offset;
        pmx::CLogger::LevelSet levels;
        QString text;
    };
    // The lines of a chunk's checks, each with the place of the record that wrote it.
    class CChunkLog : public pmx::CLogger
    {
    public:
        void OnLog(LevelSet levels, const QString& text) override { lines.push_back({offset, levels, text}); }
        std::uint32_t offset = 0;
        std::vector<SLine> lines;
    };
    struct SChunk
    {
        std::uint32_t first = 0; // the run of bytes in which its records begin
        std::uint32_t end = 0;
        std::vector<std::uint32_t> offsets;
        std::vector<std::uint8_t> states;
        std::vector<SFacts> facts;
        // What the last record checked threw, and the context lines its scopes left.
        std::exception_ptr error;
        env::CContextList contexts;
        CChunkLog log;
        std::size_t replayed = 0;
        // By record, when the maker made anything in the chunk.
        std::vector<SVectorAhead> vectors;
    };

    CRecordChecksAhead(const std::byte* data, std::uint32_t length, int product, int exchangePurpose,
                       const SCheckSettings& settings)
        : m_data(data), m_length(length), m_product(product), m_exchangePurpose(exchangePurpose),
          m_settings(settings)
    {
    }
    void Run(std::size_t index);
    // Returns once the records of chunk `index` are known.
    void Walk(std::size_t index);
    void WalkChunk(std::size_t index);
    void Check(SChunk& chunk);
    void MakeVector(SChunk& chunk, std::size_t index, const CVectorRecord& record) noexcept;
    // Moves to the record at `offset`, waiting for its chunk: whether the walk found it there.
    bool Reach(std::uint32_t offset);
    bool TakeKind(std::uint8_t kind, pmx::CLogger& log)
    {
        if ((m_state & (kVector | kFeature)) != kind)
            return false;
        if (m_state & (kLines | kKindThrew))
            ReplayKind(log);
        return true;
    }
    const SFacts& Facts() const { return m_facts[m_next - 1 - m_offsets]; }
    bool TakeBaseSlowly(std::uint32_t offset);
    void ReplayKind(pmx::CLogger& log);
    [[noreturn]] void Rethrow();

    std::unique_ptr<iso8211::CDataDescriptiveRecord> TakeDdr();
    void GiveBackDdr(std::unique_ptr<iso8211::CDataDescriptiveRecord> ddr);

    const std::byte* m_data;
    std::uint32_t m_length;
    int m_product;
    int m_exchangePurpose;
    SCheckSettings m_settings;
    VectorMaker m_maker;
    std::deque<SChunk> m_chunks;
    // Where the first record of each chunk lies once the walk has come to it, kUnknown before, kEnded
    // when the walk stopped before it; one more for the place after the last chunk.
    static constexpr std::uint64_t kUnknown = ~std::uint64_t(0);
    static constexpr std::uint64_t kEnded = kUnknown - 1;
    std::unique_ptr<std::atomic<std::uint64_t>[]> m_starts;
    // The chunks some job waits to be walked (their count from the first), whether a job walks, and the
    // chunks walked, which only the job walking touches.
    std::atomic<std::size_t> m_wanted{0};
    std::atomic<bool> m_walking{false};
    std::size_t m_walked = 0;

    // The loader's place: its chunk, once waited for, and the next record in it.
    std::size_t m_current = 0;
    bool m_waited = false;
    const std::uint32_t* m_offsets = nullptr;
    const std::uint32_t* m_next = nullptr;
    const std::uint32_t* m_end = nullptr;
    const std::uint8_t* m_states = nullptr;
    const SFacts* m_facts = nullptr;
    std::uint8_t m_state = 0;

    std::mutex m_ddrLock;
    std::vector<std::unique_ptr<iso8211::CDataDescriptiveRecord>> m_ddrs;
    // After the chunks, so that its threads are joined before they go.
    std::optional<CParallelJobs> m_runner;
};
} // namespace s57
