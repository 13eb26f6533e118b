#include "s57/RecordChecksAhead.h"

#include "env/Exception.h"

#include <algorithm>
#include <string_view>

namespace s57
{
namespace
{
constexpr std::uint32_t kLeaderSize = 24;
// Runs grow from a few records to this many bytes, so the loader's first wait is short; at most a few
// thousand vector records each, as the loader takes them faster than one thread checks and makes them.
constexpr std::uint32_t kMaxChunkBytes = 1u << 17;
} // namespace

std::uint32_t PlainRecordLength(const std::byte* data, std::uint32_t length, std::uint32_t offset)
{
    if (length - offset < kLeaderSize)
        return 0;
    const std::byte* leader = data + offset;
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < 5; ++k)
    {
        const unsigned digit = std::to_integer<unsigned>(leader[k]) - '0';
        if (digit > 9)
            return 0;
        value = value * 10 + digit;
    }
    const char identifier = static_cast<char>(leader[6]);
    if (value < kLeaderSize || value > length - offset || (identifier != 'D' && identifier != 'L'))
        return 0;
    return value;
}

std::unique_ptr<CRecordChecksAhead>
CRecordChecksAhead::Start(const std::byte* data, std::uint32_t length, std::uint32_t offset, int product,
                          int exchangePurpose, const SCheckSettings& settings, VectorMaker maker)
{
    if (offset >= length || !CParallelJobs::IsWorthThreads(length - offset, kMinBytes))
        return nullptr;
    std::unique_ptr<CRecordChecksAhead> table(new CRecordChecksAhead(data, length, product, exchangePurpose, settings));
    table->m_maker = std::move(maker);
    std::uint32_t size = std::clamp<std::uint32_t>((length - offset) / 2048, 256, 1u << 14);
    for (std::uint32_t first = offset; first < length; first += size, size = std::min(size * 2, kMaxChunkBytes))
    {
        SChunk& chunk = table->m_chunks.emplace_back();
        chunk.first = first;
        chunk.end = length - first > size ? first + size : length;
    }
    const std::size_t count = table->m_chunks.size();
    table->m_starts = std::make_unique<std::atomic<std::uint64_t>[]>(count + 1);
    for (std::size_t k = 0; k <= count; ++k)
        table->m_starts[k].store(k == 0 ? offset : kUnknown, std::memory_order_relaxed);
    CRecordChecksAhead* const self = table.get();
    // The checks run far ahead of the loader: the edges' simplification, offered as the loader reads the
    // vectors, goes first.
    table->m_runner.emplace(
        count, [self](std::size_t k) { self->Run(k); }, CParallelJobs::DefaultWorkers(),
        CParallelJobs::SBackground{});
    return table;
}

CRecordChecksAhead::~CRecordChecksAhead()
{
    m_runner.reset();
}

std::unique_ptr<iso8211::CDataDescriptiveRecord> CRecordChecksAhead::TakeDdr()
{
    {
        const std::lock_guard lock(m_ddrLock);
        if (!m_ddrs.empty())
        {
            std::unique_ptr<iso8211::CDataDescriptiveRecord> ddr = std::move(m_ddrs.back());
            m_ddrs.pop_back();
            return ddr;
        }
    }
    // The loader has read it already, so it reads again.
    auto ddr = std::make_unique<iso8211::CDataDescriptiveRecord>(iso8211::Bytes(m_data, m_length));
    if (!ddr->CreateDataDescriptions())
        return nullptr;
    return ddr;
}

void CRecordChecksAhead::GiveBackDdr(std::unique_ptr<iso8211::CDataDescriptiveRecord> ddr)
{
    const std::lock_guard lock(m_ddrLock);
    m_ddrs.push_back(std::move(ddr));
}

void CRecordChecksAhead::Run(std::size_t index)
{
    Walk(index);
    // The jobs may run on the loader's thread while it waits: its context lines are put aside meanwhile.
    env::CContextList& contexts = env::GetThreadContexts();
    env::CContextList kept = contexts.TakeAll();
    try
    {
        Check(m_chunks[index]);
    }
    catch (...)
    {
        // Out of memory outside the checks: the records not checked yet are left to the loader.
    }
    // Whatever the checks left here goes with `kept`.
    contexts.swap(kept);
}

void CRecordChecksAhead::Walk(std::size_t index)
{
    std::atomic<std::uint64_t>& walked = m_starts[index + 1];
    if (walked.load(std::memory_order_acquire) != kUnknown)
        return;
    std::size_t wanted = m_wanted.load(std::memory_order_relaxed);
    while (wanted <= index && !m_wanted.compare_exchange_weak(wanted, index + 1))
    {
    }
    // No job waits for another to be picked up: the first to come walks for every job that asks
    // meanwhile. One that finds the walk taken relies on its walker to see what it asked, as the walker
    // looks again once it has let the walk go.
    while (!m_walking.exchange(true))
    {
        std::size_t next = m_walked;
        while (next < m_wanted.load())
            WalkChunk(next++);
        m_walked = next;
        m_walking.store(false);
        if (m_wanted.load() <= next)
            break;
    }
    while (walked.load(std::memory_order_acquire) == kUnknown)
        walked.wait(kUnknown, std::memory_order_acquire);
}

void CRecordChecksAhead::WalkChunk(std::size_t index)
{
    SChunk& chunk = m_chunks[index];
    // Walked in order, by whoever walks: the place of the chunk's first record is known.
    const std::uint64_t at = m_starts[index].load(std::memory_order_relaxed);
    std::uint64_t next = kEnded;
    try
    {
        if (at != kEnded)
        {
            auto offset = static_cast<std::uint32_t>(at);
            while (offset < chunk.end)
            {
                const std::uint32_t recordLength = PlainRecordLength(m_data, m_length, offset);
                if (recordLength == 0)
                    break;
                chunk.offsets.push_back(offset);
                offset += recordLength;
            }
            if (offset >= chunk.end && offset < m_length)
                next = offset;
        }
    }
    catch (...)
    {
        // Out of memory: the walk stops here, and the records walked are checked.
    }
    m_starts[index + 1].store(next, std::memory_order_release);
    m_starts[index + 1].notify_all();
}

void CRecordChecksAhead::Check(SChunk& chunk)
{
    chunk.states.assign(chunk.offsets.size(), 0);
    chunk.facts.resize(chunk.offsets.size());
    if (chunk.offsets.empty())
        return;
    std::unique_ptr<iso8211::CDataDescriptiveRecord> ddr = TakeDdr();
    if (!ddr)
        return;
    std::optional<CVectorRecord> vectorRecord;
    std::optional<CFeatureRecord> featureRecord;
    bool featureFirst = false;
    for (std::size_t k = 0; k < chunk.offsets.size(); ++k)
    {
        const std::uint32_t offset = chunk.offsets[k];
        const iso8211::Bytes rest(m_data + offset, m_length - offset);
        vectorRecord.reset();
        featureRecord.reset();
        // Records come in runs of one kind: made as the last one's kind, and again when that was wrong.
        const CDataRecord* record = featureFirst ? static_cast<const CDataRecord*>(&featureRecord.emplace(rest, &*ddr))
                                                 : &vectorRecord.emplace(rest, &*ddr);
        chunk.log.offset = offset;
        const std::size_t lines = chunk.log.lines.size();
        std::uint8_t state = kBaseThrew;
        try
        {
            record->CDataRecord::CheckValidity(m_product, m_exchangePurpose, chunk.log, m_settings);
            std::string_view tag;
            const bool vector = record->GetLevelOneFieldTag(tag) == iso8211::eDataValid && tag == "VRID";
            state = vector ? kVector | kKindThrew : kFeature | kKindThrew;
            if (vector)
            {
                if (featureFirst)
                    vectorRecord.emplace(rest, &*ddr);
                vectorRecord->CheckKind(m_product, m_exchangePurpose, chunk.log, m_settings);
            }
            else
            {
                if (!featureFirst)
                    featureRecord.emplace(rest, &*ddr);
                featureRecord->CheckKind(m_product, m_exchangePurpose, chunk.log, m_settings);
            }
            featureFirst = !vector;
            state &= ~kKindThrew;
            SFacts& facts = chunk.facts[k];
            record->GetRecordName(facts.name);
            if (!vector)
            {
                const CFeatureRecord::SIdentity& identity = featureRecord->GetIdentity();
                facts.prim = identity.prim;
                facts.objl = identity.objl;
                facts.grup = identity.grup;
            }
            else if (m_maker)
                MakeVector(chunk, k, *vectorRecord);
        }
        catch (const env::CExceptionBase&)
        {
            chunk.error = std::current_exception();
            chunk.contexts = env::GetThreadContexts().TakeAll();
        }
        catch (...)
        {
            // Not the checks' own refusal (out of memory): the loader checks this record and the rest.
            break;
        }
        if (chunk.log.lines.size() != lines)
            state |= kLines;
        chunk.states[k] = state;
        if (chunk.error)
            break;
    }
    GiveBackDdr(std::move(ddr));
}

void CRecordChecksAhead::MakeVector(SChunk& chunk, std::size_t index, const CVectorRecord& record) noexcept
{
    const std::uint32_t offset = chunk.offsets[index];
    // Only what the loader reads the same of the record: it holds its bytes and its length reads.
    std::uint32_t recordLength = 0;
    if (!record.HoldsBytes() || !record.GetRecordLength(recordLength) || recordLength == 0 ||
        recordLength > m_length - offset)
        return;
    try
    {
        if (chunk.vectors.empty())
            chunk.vectors.resize(chunk.offsets.size());
        SVectorAhead& made = chunk.vectors[index];
        try
        {
            m_maker(record, made);
        }
        catch (...)
        {
            made = SVectorAhead();
            throw;
        }
        if (!made.vector)
            made.kind = SVectorAhead::eNone;
        made.name = chunk.facts[index].name;
        made.recordLength = recordLength;
    }
    catch (...)
    {
        // The loader reads this record itself; the scopes' lines of the failure are not its.
        env::GetThreadContexts().clear();
    }
}

bool CRecordChecksAhead::TakeBaseSlowly(std::uint32_t offset)
{
    m_state = 0;
    if (!Reach(offset))
        return false;
    return TakeBase(offset);
}

SVectorAhead* CRecordChecksAhead::TakeVector(std::uint32_t offset, pmx::CLogger& log)
{
    if (!Reach(offset))
        return nullptr;
    SChunk& chunk = m_chunks[m_current];
    const auto index = static_cast<std::size_t>(m_next - m_offsets);
    if (index >= chunk.vectors.size() || chunk.vectors[index].kind == SVectorAhead::eNone)
        return nullptr;
    m_state = m_states[index];
    ++m_next;
    // Made only for a vector whose checks passed: its lines, if any, are all there is to take.
    TakeKind(kVector, log);
    return &chunk.vectors[index];
}

bool CRecordChecksAhead::Reach(std::uint32_t offset)
{
    if (m_next != m_end && *m_next == offset)
        return true;
    while (m_current + 1 < m_chunks.size() && offset >= m_chunks[m_current + 1].first)
    {
        ++m_current;
        m_waited = false;
    }
    if (m_current >= m_chunks.size() || offset < m_chunks[m_current].first)
        return false;
    if (!m_waited)
    {
        // The loader's own reading is what the load waits for: it takes no later run while it waits.
        m_runner->WaitForOnly(m_current);
        m_waited = true;
        const SChunk& chunk = m_chunks[m_current];
        m_offsets = chunk.offsets.data();
        m_next = m_offsets;
        m_end = m_offsets + chunk.offsets.size();
        m_states = chunk.states.data();
        m_facts = chunk.facts.data();
    }
    // The loader reads the records the walk found, in their order, unless the walk stopped before them.
    return m_next != m_end && *m_next == offset;
}

void CRecordChecksAhead::Rethrow()
{
    SChunk& chunk = m_chunks[m_current];
    env::CContextList& contexts = env::GetThreadContexts();
    for (env::SContext& context : chunk.contexts)
        contexts.Append(std::move(context));
    chunk.contexts.clear();
    std::rethrow_exception(chunk.error);
}

void CRecordChecksAhead::ReplayKind(pmx::CLogger& log)
{
    SChunk& chunk = m_chunks[m_current];
    const std::uint32_t offset = m_next[-1];
    std::vector<SLine>& lines = chunk.log.lines;
    while (chunk.replayed < lines.size() && lines[chunk.replayed].offset < offset)
        ++chunk.replayed;
    for (; chunk.replayed < lines.size() && lines[chunk.replayed].offset == offset; ++chunk.replayed)
        log.LogToLevels(lines[chunk.replayed].levels, lines[chunk.replayed].text);
    if (m_state & kKindThrew)
        Rethrow();
}
} // namespace s57
