#pragma once
// The general table of tidal constituents: 223 rows, each with its Doodson code, its nodal code and the
// speed derived from them. Built once per process and only read afterwards, but for the days worked out
// for its predictors, which it keeps under a lock.

#include <QString>

#include <array>
#include <cstdint>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

namespace tide
{
// One row as compiled in: name, Doodson code (7 letters) and nodal code (8 letters).
struct SHarmonicRow
{
    const char16_t* name;
    const char* doodson;
    const char* nodal;
};

// Nodal factor f and nodal angle u (degrees) of one row.
struct SNodalCorrection
{
    double f = 1.0;
    double u = 0.0;
};

class CHarmonics
{
public:
    static constexpr int kRowCapacity = 250;

    CHarmonics();

    // Clears rows, then appends in row order every row among the first count whose Doodson code text
    // equals code exactly.
    static void FindRowsByCode(std::vector<std::int32_t>& rows, std::string_view code,
                               const SHarmonicRow* table, int count);
    // The number a code letter stands for: Z (and O, P, Q) 0, A..N +1..+14, Y..R -1..-8.
    static int CodeLetterValue(char letter);

    // V[k] = sum of row k's Doodson numbers times A, for rows 0 to n - 1.
    void ComputeArguments(std::vector<double>& V, const std::array<double, 7>& A, int n) const;
    // The same for the listed rows only (those below n); V of the others is 0.
    void ComputeArguments(std::vector<double>& V, const std::array<double, 7>& A, int n,
                          std::span<const std::int32_t> rows) const;
    // f and u of rows 0 to n - 1 for the lunar perigee p and the node N (degrees).
    void ComputeNodalCorrections(std::vector<SNodalCorrection>& out, double p, double N, int n) const;
    // The same for the listed rows only (those below n); the others get f = 1, u = 0.
    void ComputeNodalCorrections(std::vector<SNodalCorrection>& out, double p, double N, int n,
                                 std::span<const std::int32_t> rows) const;

    // V of the listed rows (every row below n when rows is empty) at argument day d, as ComputeArguments
    // gives them: each row worked out once when first asked for and kept for the days last asked for, so
    // that the predictors of many stations share them.
    void GetDayArguments(std::vector<double>& V, std::int32_t d, int n,
                         std::span<const std::int32_t> rows) const;
    // f and u likewise, for the nodal block whose first argument day is first.
    void GetNodalCorrections(std::vector<SNodalCorrection>& out, std::int32_t first, int n,
                             std::span<const std::int32_t> rows) const;

    int GetRowCount() const { return m_rowCount; }
    const QString& GetName(int row) const { return m_names[static_cast<std::size_t>(row)]; }
    // Degrees per minute.
    double GetSpeed(int row) const { return m_speeds[static_cast<std::size_t>(row)]; }
    const std::vector<double>& GetSpeeds() const { return m_speeds; }
    const std::array<std::int8_t, 7>& GetDoodsonCode(int row) const
    {
        return m_doodson[static_cast<std::size_t>(row)];
    }
    const std::array<std::int8_t, 8>& GetNodalCode(int row) const
    {
        return m_nodal[static_cast<std::size_t>(row)];
    }
    const std::vector<std::int32_t>& GetMmRows() const { return m_mmRows; }
    const std::vector<std::int32_t>& GetMfRows() const { return m_mfRows; }
    const std::vector<std::int32_t>& GetM1Rows() const { return m_m1Rows; }
    // The row whose name is name, or -1.
    int FindRow(const QString& name) const;

private:
    std::vector<QString> m_names;
    std::array<std::array<std::int8_t, 7>, kRowCapacity> m_doodson{};
    std::array<std::array<std::int8_t, 8>, kRowCapacity> m_nodal{};
    std::vector<double> m_speeds;
    std::int32_t m_rowCount = 0;
    std::vector<std::int32_t> m_mmRows;
    std::vector<std::int32_t> m_mfRows;
    std::vector<std::int32_t> m_m1Rows;
    // Which formula gives a row's f and u: the nodal code (0), or the Mm (1), Mf (2) or M1 (3) formula.
    std::array<std::uint8_t, kRowCapacity> m_nodalKind{};

    // V by day and f and u by nodal block of the rows any predictor asked for, as last asked for. A copy
    // of the table starts with none.
    struct SShared
    {
        template <class T> struct SEntry
        {
            std::int32_t key = 0;
            std::uint64_t used = 0; // 0: empty
            // The rows values holds.
            std::array<std::uint64_t, (kRowCapacity + 63) / 64> filled{};
            std::vector<T> values;
            bool Holds(std::int32_t row) const
            {
                return (filled[static_cast<std::size_t>(row) / 64] >> (row % 64) & 1) != 0;
            }
            void Mark(std::int32_t row) { filled[static_cast<std::size_t>(row) / 64] |= 1ull << (row % 64); }
        };
        SShared() = default;
        SShared(const SShared&) {}
        SShared& operator=(const SShared&) { return *this; }
        std::mutex mutex;
        std::uint64_t clock = 0;
        std::array<SEntry<double>, 64> days;
        std::array<SEntry<SNodalCorrection>, 16> blocks;
        std::vector<std::int32_t> missing; // scratch of the lookups
    };
    mutable SShared m_shared;
};
} // namespace tide
