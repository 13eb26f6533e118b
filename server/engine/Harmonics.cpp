/*
 * Decodes a compiled-in table of letter codes into small integers and derives speeds, arguments V
 * and nodal corrections (f, u) from them. The constructor does the decoding once; after it the
 * methods only read the table, so the Compute methods need no lock and depend on nothing but their
 * parameters. The two Get methods put a cache in front of the same arithmetic: under one mutex
 * they find or recycle the entry for a day or block, work out the rows it lacks, mark them, and
 * copy the wanted rows out. A row number is the index into the table and into each per-row array,
 * so all of them must stay in step.
 */
#include "engine/Harmonics.h"

#include "engine/AstronomicalArguments.h"

#include <algorithm>
#include <cmath>

namespace tide
{
namespace
{
// Harmonic port records refer to constituents by these row numbers: rows, names and codes never change.
// A compound row takes the nodal correction its code composes, which for a few minor rows differs from
// tables that give them a factor of their own (noted on the row).
constexpr SHarmonicRow kRows[] = {
    {u"Sa", "ZZAZZZZ", "ZZZZZZZZ"},       // 0
    {u"Ssa", "ZZBZZZZ", "ZZZZZZZZ"},      // 1
    {u"Mnum", "ZAXAZZZ", "ZZZZZAYZ"},     // 2
    {u"Mm", "ZAZYZZZ", "ZZZZZZZZ"},       // 3
    {u"Msf", "ZBXZZZZ", "ZZZZZYZZ"},      // 4
    {u"Mf", "ZBZZZZZ", "ZZZZZZZZ"},       // 5
    {u"2Q1", "AWZBZZY", "ZAZZZZZZ"},      // 6
    {u"sig1", "AWBZZZY", "ZAZZZZZZ"},     // 7
    {u"Q1", "AXZAZZY", "ZAZZZZZZ"},       // 8
    {u"rho1", "AXBYZZY", "ZAZZZZZZ"},     // 9
    {u"O1", "AYZZZZY", "ZAZZZZZZ"},       // 10
    {u"MS1", "AYAZZZB", "ZZZZZAZZ"},      // 11
    {u"MP1", "AYBZZZA", "ZZZZZAZZ"},      // 12: M2's correction (M2 less P1)
    {u"NO1", "AZZAZZA", "ZYZZZZAZ"},      // 13
    {u"M1", "AZZZZZA", "ZZZZZZZZ"},       // 14
    {u"chi1", "AZBYZZA", "ZZZAZZZZ"},     // 15
    {u"pi1", "AAWZZAY", "ZZZZZZZZ"},      // 16
    {u"P1", "AAXZZZY", "ZZZZZZZZ"},       // 17
    {u"S1", "AAYZZZB", "ZZZZZZZZ"},       // 18
    {u"K1", "AAZZZZA", "ZZAZZZZZ"},       // 19
    {u"psi1", "AAAZZYA", "ZZZZZZZZ"},     // 20
    {u"phi1", "AABZZZA", "ZZZZZZZZ"},     // 21
    {u"th1", "ABXAZZA", "ZZZAZZZZ"},      // 22
    {u"J1", "ABZYZZA", "ZZZAZZZZ"},       // 23
    {u"2PO1", "ACVZZZY", "ZYZZZZZZ"},     // 24
    {u"SO1", "ACXZZZA", "ZYZZZZZZ"},      // 25: O1's inverse (S2 less O1)
    {u"OO1", "ACZZZZA", "ZYZZZZZA"},      // 26: composed as K2 over O1, not its own factor
    {u"KQ1", "ADZYZZA", "ZYZZZZZA"},      // 27: composed as K2 over O1, as OO1
    {u"2MN2S2", "BUDAZZZ", "ZZZZZBAZ"},   // 28
    {u"3M(SK)2", "BVBZZZZ", "ZZZZZCZY"},  // 29
    {u"2NS2", "BVBBZZZ", "ZZZZZZBZ"},     // 30
    {u"3M2S2", "BVDZZZZ", "ZZZZZCZZ"},    // 31
    {u"MNK2", "BWZAZZZ", "ZZZZZAAY"},     // 32
    {u"OQ2", "BWZAZZB", "ZBZZZZZZ"},      // 33
    {u"MNS2", "BWBAZZZ", "ZZZZZAAZ"},     // 34
    {u"MnuS2", "BWDYZZZ", "ZZZZZAAZ"},    // 35
    {u"MNK2S2", "BWDAZZZ", "ZZZZZAAA"},   // 36
    {u"2MS2K2", "BXXZZZZ", "ZZZZZBZX"},   // 37
    {u"2MK2", "BXZZZZZ", "ZZZZZBZY"},     // 38
    {u"2N2", "BXZBZZZ", "ZZZZZAZZ"},      // 39
    {u"mu2", "BXBZZZZ", "ZZZZZAZZ"},      // 40
    {u"SNK2", "BYXAZZZ", "ZZZZZZAY"},     // 41
    {u"NA2", "BYYAZAZ", "ZZZZZZAZ"},      // 42
    {u"N2", "BYZAZZZ", "ZZZZZZAZ"},       // 43
    {u"NB2", "BYAAZYZ", "ZZZZZZAZ"},      // 44
    {u"nu2", "BYBYZZZ", "ZZZZZZAZ"},      // 45
    {u"2KN2S2", "BYDAZZZ", "ZZZZZZAB"},   // 46
    {u"MSK2", "BZXZZZZ", "ZZZZZAZY"},     // 47
    {u"OP2", "BZXZZZB", "ZAZZZZZZ"},      // 48
    {u"MA2", "BZYZZZZ", "ZZZZZAZZ"},      // 49
    {u"MPS2", "BZYZZZA", "ZZZZZAZZ"},     // 50
    {u"M2", "BZZZZZZ", "ZZZZZAZZ"},       // 51
    {u"MSP2", "BZAZZZY", "ZZZZZAZZ"},     // 52
    {u"MB2", "BZAZZZZ", "ZZZZZAZZ"},      // 53
    {u"MKS2", "BZBZZZZ", "ZZZZZAZA"},     // 54
    {u"M2(KS)2", "BZDZZZZ", "ZZZZZAZB"},  // 55
    {u"lam2", "BAXAZZB", "ZZZZZAZZ"},     // 56
    {u"L2", "BAZYZZB", "ZZZZAZZZ"},       // 57
    {u"2SK2", "BBVZZZZ", "ZZZZZZZY"},     // 58
    {u"T2", "BBWZZAZ", "ZZZZZZZZ"},       // 59
    {u"S2", "BBXZZZZ", "ZZZZZZZZ"},       // 60
    {u"R2", "BBYZZYB", "ZZZZZZZZ"},       // 61
    {u"K2", "BBZZZZZ", "ZZZZZZZA"},       // 62
    {u"MSnu2", "BCVAZZZ", "ZZZZZAYZ"},    // 63
    {u"MSN2", "BCXYZZZ", "ZZZZZAYZ"},     // 64
    {u"KJ2", "BCZYZZB", "ZZAAZZZZ"},      // 65: K1 plus J1, both quarter turns kept
    {u"2KM(SN)2", "BCBYZZZ", "ZZZZZAYB"}, // 66
    {u"2SM2", "BDVZZZZ", "ZZZZZYZZ"},     // 67
    {u"2MS2N2", "BDXXZZZ", "ZZZZZBXZ"},   // 68
    {u"SKM2", "BDXZZZZ", "ZZZZZYZA"},     // 69
    {u"3(SM)N2", "BETAZZZ", "ZZZZZWAZ"},  // 70
    {u"SKN2", "BEXYZZZ", "ZZZZZZYA"},     // 71
    {u"MQ3", "CXZAZZY", "ZAZZZAZZ"},      // 72
    {u"MO3", "CYZZZZY", "ZAZZZAZZ"},      // 73
    {u"2NKM3", "CYZBZZA", "ZZAZZYBZ"},    // 74
    {u"2MS3", "CYAZZZB", "ZZZZZBZZ"},     // 75
    {u"2MP3", "CYBZZZA", "ZZZZZBZZ"},     // 76
    {u"M3", "CZZZZZB", "AZZZZAZZ"},       // 77
    {u"NK3", "CZZAZZA", "ZZAZZZAZ"},      // 78
    {u"MP3", "CAXZZZY", "ZZZZZAZZ"},      // 79
    {u"SO3", "CAXZZZY", "ZAZZZZZZ"},      // 80
    {u"MS3", "CAYZZZB", "ZZZZZAZZ"},      // 81
    {u"MK3", "CAZZZZA", "ZZAZZAZZ"},      // 82
    {u"2MQ3", "CBZYZZA", "ZYZZZBZZ"},     // 83
    {u"SP3", "CCVZZZY", "ZZZZZZZZ"},      // 84
    {u"S3", "CCWZZZB", "ZZZZZZZZ"},       // 85
    {u"SK3", "CCXZZZA", "ZZAZZZZZ"},      // 86
    {u"K3", "CCZZZZA", "ZZAZZZZA"},       // 87
    {u"4MS4", "DVDZZZZ", "ZZZZZDZZ"},     // 88
    {u"2MNS4", "DWBAZZZ", "ZZZZZBAZ"},    // 89
    {u"3MK4", "DXZZZZZ", "ZZZZZCZY"},     // 90
    {u"2N4", "DXZBZZZ", "ZZZZZZBZ"},      // 91
    {u"3MS4", "DXBZZZZ", "ZZZZZCZZ"},     // 92
    {u"2NKS4", "DXBBZZZ", "ZZZZZZBA"},    // 93
    {u"MSNK4", "DYXAZZZ", "ZZZZZAAY"},    // 94
    {u"MN4", "DYZAZZZ", "ZZZZZAAZ"},      // 95
    {u"Mnu4", "DYBYZZZ", "ZZZZZAAZ"},     // 96
    {u"MNKS4", "DYBAZZZ", "ZZZZZAAA"},    // 97
    {u"2MSK4", "DZXZZZZ", "ZZZZZBZY"},    // 98
    {u"MA4", "DZYZZZZ", "ZZZZZBZZ"},      // 99
    {u"M4", "DZZZZZZ", "ZZZZZBZZ"},       // 100
    {u"2MRS4", "DZAZZYB", "ZZZZZBZZ"},    // 101
    {u"2MKS4", "DZBZZZZ", "ZZZZZBZA"},    // 102
    {u"SN4", "DAXAZZZ", "ZZZZZZAZ"},      // 103
    {u"3MN4", "DAZYZZZ", "ZZZZZCYZ"},     // 104
    {u"NK4", "DAZAZZZ", "ZZZZZZAA"},      // 105
    {u"M2SK4", "DBVZZZZ", "ZZZZZAZY"},    // 106
    {u"MT4", "DBWZZAZ", "ZZZZZAZZ"},      // 107
    {u"MS4", "DBXZZZZ", "ZZZZZAZZ"},      // 108
    {u"MR4", "DBYZZYB", "ZZZZZAZZ"},      // 109
    {u"MK4", "DBZZZZZ", "ZZZZZAZA"},      // 110
    {u"2SNM4", "DCVAZZZ", "ZZZZZYAZ"},    // 111
    {u"3MSN4", "DCXYZZZ", "ZZZZZBYZ"},    // 112
    {u"2MSN4", "DCXYZZB", "ZZZZZBYZ"},    // 113
    {u"S4", "DDVZZZZ", "ZZZZZZZZ"},       // 114
    {u"SK4", "DDXZZZZ", "ZZZZZZZA"},      // 115
    {u"3SM4", "DFTZZZZ", "ZZZZZYZZ"},     // 116
    {u"2SKM4", "DFVZZZZ", "ZZZZZYZA"},    // 117
    {u"MNO5", "EXZAZZY", "ZAZZZAAZ"},     // 118
    {u"2NKMS5", "EXBBZZA", "AZZZZZBA"},   // 119
    {u"3MK5", "EYZZZZY", "ZZYZZCZZ"},     // 120
    {u"2NK5", "EYZBZZA", "ZZAZZZBZ"},     // 121
    {u"3MS5", "EYAZZZB", "ZZZZZCZZ"},     // 122
    {u"3MP5", "EYBZZZA", "ZZZZZCZZ"},     // 123
    {u"M5", "EZZZZZB", "AZZZZBZZ"},       // 124
    {u"MNK5", "EZZAZZA", "ZZAZZAAZ"},     // 125
    {u"MB5", "EZAZZZA", "AZZZZBZZ"},      // 126
    {u"MSO5", "EAXZZZY", "ZAZZZAZZ"},     // 127
    {u"2MS5", "EAYZZZB", "ZZZZZBZZ"},     // 128
    {u"3MO5", "EAZZZZA", "ZYZZZCZZ"},     // 129
    {u"3MQ5", "EBZYZZA", "ZYZZZCZZ"},     // 130
    {u"2(MN)S6", "FVBBZZZ", "ZZZZZBBZ"},  // 131
    {u"3MNS6", "FWBAZZZ", "ZZZZZCAZ"},    // 132
    {u"4MK6", "FXZZZZZ", "ZZZZZDZY"},     // 133
    {u"M2N6", "FXZBZZZ", "ZZZZZABZ"},     // 134
    {u"4MS6", "FXBZZZZ", "ZZZZZDZZ"},     // 135
    {u"2NMKS6", "FXBBZZZ", "ZZZZZABA"},   // 136
    {u"2MSNK6", "FYXAZZZ", "ZZZZZBAY"},   // 137
    {u"2MN6", "FYZAZZZ", "ZZZZZBAZ"},     // 138
    {u"2Mnu6", "FYBYZZZ", "ZZZZZBAZ"},    // 139
    {u"2MNKS6", "FYBAZZZ", "ZZZZZBAA"},   // 140
    {u"3MSK6", "FZXZZZZ", "ZZZZZCZY"},    // 141
    {u"MA6", "FZYZZZZ", "ZZZZZCZZ"},      // 142
    {u"M6", "FZZZZZZ", "ZZZZZCZZ"},       // 143
    {u"3MKS6", "FZBZZZZ", "ZZZZZCZA"},    // 144
    {u"MSN6", "FAXAZZZ", "ZZZZZAAZ"},     // 145
    {u"4MN6", "FAZYZZZ", "ZZZZZDYZ"},     // 146
    {u"MNK6", "FAZAZZZ", "ZZZZZAAA"},     // 147
    {u"2(MS)K6", "FBVZZZZ", "ZZZZZBZY"},  // 148
    {u"2MT6", "FBWZZAZ", "ZZZZZBZZ"},     // 149
    {u"2MS6", "FBXZZZZ", "ZZZZZBZZ"},     // 150
    {u"2MK6", "FBZZZZZ", "ZZZZZBZA"},     // 151
    {u"2SN6", "FCVAZZZ", "ZZZZZZAZ"},     // 152
    {u"3MSN6", "FCXYZZZ", "ZZZZZCYZ"},    // 153
    {u"MKL6", "FCZYZZB", "ZZZZAAZA"},     // 154
    {u"2SM6", "FDVZZZZ", "ZZZZZAZZ"},     // 155
    {u"MSK6", "FDXZZZZ", "ZZZZZAZA"},     // 156
    {u"S6", "FFTZZZZ", "ZZZZZZZZ"},       // 157
    {u"2MNO7", "GXZAZZY", "ZAZZZBAZ"},    // 158
    {u"4MK7", "GYZZZZY", "ZZYZZDZZ"},     // 159
    {u"2NMK7", "GYZBZZA", "ZZAZZABZ"},    // 160
    {u"M7", "GZZZZZB", "AZZZZCZZ"},       // 161: seven halves of M2, two quarter turns
    {u"2MNK7", "GZZAZZA", "ZZAZZBAZ"},    // 162
    {u"2MSO7", "GAXZZZY", "ZAZZZBZZ"},    // 163
    {u"MSKO7", "GCXZZZY", "ZAZZZAZA"},    // 164
    {u"5MK8", "HXZZZZZ", "ZZZZZBZY"},     // 165
    {u"2(MN)8", "HXZBZZZ", "ZZZZZBBZ"},   // 166
    {u"5MS8", "HXBZZZZ", "ZZZZZEZZ"},     // 167
    {u"2(MN)KS8", "HXBBZZZ", "ZZZZZBBA"}, // 168
    {u"3MN8", "HYZAZZZ", "ZZZZZCAZ"},     // 169
    {u"3Mnu8", "HYBYZZZ", "ZZZZZCAZ"},    // 170
    {u"3MNKS8", "HYBAZZZ", "ZZZZZCAA"},   // 171
    {u"4MSK8", "HZXZZZZ", "ZZZZZDZY"},    // 172
    {u"MA8", "HZYZZZZ", "ZZZZZDZZ"},      // 173
    {u"M8", "HZZZZZZ", "ZZZZZDZZ"},       // 174
    {u"2MSN8", "HAXAZZZ", "ZZZZZBAZ"},    // 175
    {u"2MNK8", "HAZAZZZ", "ZZZZZBAA"},    // 176
    {u"3MS8", "HBXZZZZ", "ZZZZZCZZ"},     // 177
    {u"3MK8", "HBZZZZZ", "ZZZZZCZA"},     // 178
    {u"2SNM8", "HCVAZZZ", "ZZZZZAAZ"},    // 179
    {u"MSNK8", "HCXAZZZ", "ZZZZZAAA"},    // 180
    {u"2(MS)8", "HDVZZZZ", "ZZZZZBZZ"},   // 181
    {u"2MSK8", "HDXZZZZ", "ZZZZZBZA"},    // 182
    {u"3SM8", "HFTZZZZ", "ZZZZZAZZ"},     // 183
    {u"2SMK8", "HFVZZZZ", "ZZZZZAZA"},    // 184
    {u"S8", "HHRZZZZ", "ZZZZZZZZ"},       // 185
    {u"3MNO9", "IXZAZZY", "ZAZZZCAZ"},    // 186
    {u"2(MN)K9", "IYZBZZA", "ZZAZZBBZ"},  // 187
    {u"MA9", "IZYZZZA", "AZZZZDZZ"},      // 188
    {u"3MNK9", "IZZAZZA", "ZZAZZCAZ"},    // 189
    {u"4MK9", "IAZZZZA", "ZZAZZDZZ"},     // 190
    {u"3MSK9", "ICXZZZA", "ZZAZZCZZ"},    // 191
    {u"3M2N10", "JXZBZZZ", "ZZZZZCBZ"},   // 192
    {u"6MS10", "JXBZZZZ", "ZZZZZFZZ"},    // 193
    {u"3M2NKS10", "JXBBZZZ", "ZZZZZCBA"}, // 194
    {u"4MSNK10", "JYXAZZZ", "ZZZZZDAY"},  // 195
    {u"4MN10", "JYZAZZZ", "ZZZZZDAZ"},    // 196
    {u"4Mnu10", "JYBYZZZ", "ZZZZZDAZ"},   // 197
    {u"5MSK10", "JZXZZZZ", "ZZZZZEZY"},   // 198
    {u"M10", "JZZZZZZ", "ZZZZZEZZ"},      // 199
    {u"3MSN10", "JAXAZZZ", "ZZZZZCAZ"},   // 200
    {u"6MN10", "JAZYZZZ", "ZZZZZFYZ"},    // 201
    {u"3MNK10", "JAZAZZZ", "ZZZZZCAA"},   // 202
    {u"4MK10", "JBZZZZZ", "ZZZZZDZA"},    // 203
    {u"2MNSK10", "JCXAZZZ", "ZZZZZBAA"},  // 204
    {u"3M2S10", "JDVZZZZ", "ZZZZZCZZ"},   // 205
    {u"4MSK11", "KCXZZZA", "ZZAZZDZZ"},   // 206
    {u"4M2N12", "LXZBZZZ", "ZZZZZDBZ"},   // 207
    {u"4M2NKS12", "LXBBZZZ", "ZZZZZDBA"}, // 208
    {u"5MSNK12", "LYXAZZZ", "ZZZZZEAY"},  // 209
    {u"5MN12", "LYZAZZZ", "ZZZZZEAZ"},    // 210
    {u"5Mnu12", "LYBYZZZ", "ZZZZZEAZ"},   // 211
    {u"6MSK12", "LZXZZZZ", "ZZZZZFZY"},   // 212
    {u"MA12", "LZYZZZZ", "ZZZZZFZZ"},     // 213
    {u"M12", "LZZZZZZ", "ZZZZZFZZ"},      // 214
    {u"4MSN12", "LAXAZZZ", "ZZZZZDAZ"},   // 215
    {u"5MS12", "LBXZZZZ", "ZZZZZEZZ"},    // 216
    {u"5MK12", "LBZZZZZ", "ZZZZZEZA"},    // 217
    {u"3MNKS12", "LCXAZZZ", "ZZZZZCAA"},  // 218
    {u"4M2S12", "LDVZZZZ", "ZZZZZDZZ"},   // 219
    {u"5MSN14", "NAXAZZZ", "ZZZZZEAZ"},   // 220
    {u"5MNK14", "NAZAZZZ", "ZZZZZEAA"},   // 221
    {u"6MS14", "NBXZZZZ", "ZZZZZFZZ"},    // 222
};
constexpr int kRowsUsed = static_cast<int>(std::size(kRows));
// Stops the build when a row is added or dropped by mistake, which would shift the number of each
// row after it. It checks the count only, so two swapped rows pass. The per-row arrays hold
// kRowCapacity (250) rows, the ceiling for any extension at the end.
static_assert(kRowsUsed == 223);

// Degrees per hour of the lunar day, s, h, p, N and p1.
constexpr double kFundamentalSpeeds[6] = {14.492052, 0.549017, 0.041069, 0.004642, -0.002206, 0.000002};

double Sin(double degrees)
{
    return std::sin(degrees * kRadiansPerDegree);
}
double Cos(double degrees)
{
    return std::cos(degrees * kRadiansPerDegree);
}
// The result is in degrees from -180 to 180, the unit the arguments and the nodal angles u are
// kept in.
double Atan2(double y, double x)
{
    return std::atan2(y, x) / kRadiansPerDegree;
}

// std::fmod(v, 360) to the last bit, at a tenth of its cost on the ten million degrees the arguments reach
// (fmod works through the exponent difference bit by bit). q is v / 360 truncated: a v short of a whole
// turn k x 360 is short by one of its last places at least, more than half a last place of the quotient
// near k, so the division never rounds up to k. q x 360 is exact, and so is v - q x 360, a multiple of
// v's last place smaller than v.
double ReduceWithinTurn(double v)
{
    // Truncation goes toward zero, so the result keeps the sign of v: 800 gives 800 - 2 x 360 =
    // 80, and -750 gives -750 + 2 x 360 = -30. Callers get a value between -360 and 360, both
    // excluded, not one from 0 up.
    return v - std::trunc(v / 360.0) * 360.0;
}

// The weighted sum of the seven angles in A, with the row's decoded Doodson numbers as weights.
// N2, BYZAZZZ, decodes to 2, -1, 0, 1, 0, 0, 0; with A[0] = 200, A[1] = 100 and A[3] = 50 it gives
// 400 - 100 + 50 = 350.
double Argument(const std::array<std::int8_t, 7>& D, const std::array<double, 7>& A)
{
    double v = 0.0;
    for (std::size_t j = 0; j < 7; ++j)
        v += D[j] * A[j];
    // Within one turn: the degree-to-radian constant is short of the true one by 2.8e-8 of itself, and on the
    // ten million degrees the Moon's longitude reaches that turns M2 by half a degree. ReduceWithinTurn is
    // exact.
    return ReduceWithinTurn(v);
}
} // namespace

// The alphabet is split around Z so that one letter holds a small signed number. The three tests
// cover every char, so a letter without a meaning counts as 0 and is not reported.
int CHarmonics::CodeLetterValue(char letter)
{
    if (letter >= 'A' && letter <= 'N')
        return letter - 'A' + 1;
    // Counts down from Y: Y gives -(0 + 1) = -1, X gives -2, and R gives -(7 + 1) = -8.
    if (letter >= 'R' && letter <= 'Y')
        return -(('Y' - letter) + 1);
    return 0; // Z, and O, P, Q
}

// Fills the per-row arrays in dependency order: the row count and the decoded codes first, then
// the rows with a nodal formula of their own, then the speeds, which are sums over the decoded
// Doodson numbers.
CHarmonics::CHarmonics()
{
    m_names.resize(kRowsUsed);
    // Set before the lookups and the speed loop below, which both take their bounds from it.
    m_rowCount = kRowsUsed;
    for (int row = 0; row < kRowsUsed; ++row)
    {
        const SHarmonicRow& def = kRows[row];
        auto& doodson = m_doodson[static_cast<std::size_t>(row)];
        // Stops at the end of the text or of the array, whichever comes first. A code shorter than
        // seven letters would leave its remaining numbers at the 0 they were initialised with.
        for (std::size_t j = 0; j < doodson.size() && def.doodson[j] != '\0'; ++j)
            doodson[j] = static_cast<std::int8_t>(CodeLetterValue(def.doodson[j]));
        auto& nodal = m_nodal[static_cast<std::size_t>(row)];
        // Each position counts how often one basic correction enters the row. For 2MK2, ZZZZZBZY
        // becomes +2 at position 5 and -1 at position 7, that is M2 twice and K2 once with its
        // angle reversed.
        for (std::size_t j = 0; j < nodal.size() && def.nodal[j] != '\0'; ++j)
            nodal[j] = static_cast<std::int8_t>(CodeLetterValue(def.nodal[j]));
        m_names[static_cast<std::size_t>(row)] = QString::fromUtf16(def.name);
    }
    // The three kinds of row are found by their code text, not by fixed row numbers. In this table
    // each search finds one row: 3 (Mm), 5 (Mf) and 14 (M1). Their nodal codes are all Z, so
    // without the kind set below they would get f = 1 and u = 0.
    FindRowsByCode(m_mmRows, "ZAZYZZZ", kRows, m_rowCount);
    FindRowsByCode(m_mfRows, "ZBZZZZZ", kRows, m_rowCount);
    FindRowsByCode(m_m1Rows, "AZZZZZA", kRows, m_rowCount);
    // In this order, so that a row of two lists takes the later one's formula.
    for (const auto& [list, kind] :
         {std::pair{&m_mmRows, 1}, std::pair{&m_mfRows, 2}, std::pair{&m_m1Rows, 3}})
    {
        // Rows in none of the lists keep kind 0 and take the product of basic corrections in
        // ComputeNodalCorrections.
        for (const std::int32_t row : *list)
            m_nodalKind[static_cast<std::size_t>(row)] = static_cast<std::uint8_t>(kind);
    }

    m_speeds.resize(static_cast<std::size_t>(m_rowCount));
    for (int row = 0; row < m_rowCount; ++row)
    {
        double perHour = 0.0;
        // Only the first six numbers have a rate; the seventh adds a phase that does not change
        // with time, and kFundamentalSpeeds has no entry for it. S2, BBXZZZZ, gives 2 x 14.492052
        // + 2 x 0.549017 - 2 x 0.041069 = 30.000000 degrees per hour.
        for (std::size_t j = 0; j < 6; ++j)
            perHour += m_doodson[static_cast<std::size_t>(row)][j] * kFundamentalSpeeds[j];
        // The speeds are kept per minute while the rates above are per hour: the 30 degrees per
        // hour of S2 become 0.5.
        m_speeds[static_cast<std::size_t>(row)] = perHour / 60.0;
    }
}

void CHarmonics::FindRowsByCode(std::vector<std::int32_t>& rows, std::string_view code,
                                const SHarmonicRow* table, int count)
{
    rows.clear();
    for (int row = 0; row < count; ++row)
    {
        // Compares the whole text, length included, so a code that is only a prefix of another
        // does not match.
        if (code == table[row].doodson)
            rows.push_back(row);
    }
}

int CHarmonics::FindRow(const QString& name) const
{
    // A linear search for the exact name, case included; the first match wins. The position in
    // m_names is the row number, because the constructor stores the names in row order.
    const auto it = std::find(m_names.begin(), m_names.end(), name);
    return it == m_names.end() ? -1 : static_cast<int>(it - m_names.begin());
}

void CHarmonics::ComputeArguments(std::vector<double>& V, const std::array<double, 7>& A, int n) const
{
    // A negative n is taken as 0 and gives an empty V; cast to size_t unchanged it would ask for
    // an enormous vector.
    V.assign(static_cast<std::size_t>(std::max(n, 0)), 0.0);
    // Rows past the table (a record naming a row that does not exist) keep V = 0.
    const int rows = std::min(n, m_rowCount);
    // With n = 230, rows 0 to 222 are worked out and V[223] to V[229] stay 0. A negative n makes
    // the bound negative, and the loop does not run.
    for (int k = 0; k < rows; ++k)
        V[static_cast<std::size_t>(k)] = Argument(m_doodson[static_cast<std::size_t>(k)], A);
}

void CHarmonics::ComputeArguments(std::vector<double>& V, const std::array<double, 7>& A, int n,
                                  std::span<const std::int32_t> rows) const
{
    V.assign(static_cast<std::size_t>(std::max(n, 0)), 0.0);
    const int limit = std::min(n, m_rowCount);
    for (const std::int32_t k : rows)
    {
        // Row numbers that are negative, not below n or past the table are skipped without a
        // report, so a list taken from a record can be passed on unchecked. Unlike in the Get
        // methods, an empty list here means no rows at all.
        if (k >= 0 && k < limit)
            V[static_cast<std::size_t>(k)] = Argument(m_doodson[static_cast<std::size_t>(k)], A);
    }
}

namespace
{
// The entry of entries keyed key, the least recently used one emptied for it when none is.
template <class Entry, std::size_t N>
Entry& SharedEntry(std::array<Entry, N>& entries, std::uint64_t& clock, std::int32_t key)
{
    // Starting from the first entry and replacing it only on a strictly smaller stamp, the loop
    // ends on the entry unused for longest. An empty entry has stamp 0, below any stamp given out,
    // so empty ones are filled before a used one is given up.
    auto* oldest = &entries[0];
    for (auto& e : entries)
    {
        // The stamp has to be tested as well as the key: an empty entry has key 0, which is also a
        // possible day number, and would otherwise pass for a hit.
        if (e.used != 0 && e.key == key)
        {
            // The clock is raised before it is stored, so the first stamp is 1 and 0 keeps its
            // meaning of empty. Days and blocks share one clock; only the order of stamps within
            // one array matters.
            e.used = ++clock;
            return e;
        }
        if (e.used < oldest->used)
            oldest = &e;
    }
    oldest->key = key;
    oldest->used = ++clock;
    // Clearing the bits is what empties the entry. The old numbers stay in values, whose memory is
    // reused, and must not be read until their row is marked again under the new key.
    oldest->filled = {};
    // The reference points into the shared cache, and another lookup may give the entry to another
    // key, so callers use it only while they hold the mutex.
    return *oldest;
}

// The listed rows below limit (all below limit when rows is empty) that entry does not hold yet.
template <class Entry>
void MissingRows(std::vector<std::int32_t>& missing, const Entry& entry, int limit,
                 std::span<const std::int32_t> rows)
{
    missing.clear();
    const auto add = [&](std::int32_t k)
    {
        // Tests the range before the bit: Holds indexes the bitmap with k and relies on k being a
        // row of the table.
        if (k >= 0 && k < limit && !entry.Holds(k))
            missing.push_back(k);
    };
    if (rows.empty())
    {
        for (std::int32_t k = 0; k < limit; ++k)
            add(k);
    }
    else
    {
        for (const std::int32_t k : rows)
            add(k);
    }
}

// out sized n with the listed rows below limit (all below limit when rows is empty) copied from all, and
// blank elsewhere.
template <class T>
void CopyRows(std::vector<T>& out, const std::vector<T>& all, int n, int limit,
              std::span<const std::int32_t> rows)
{
    // Everything is reset first, so that rows not asked for read as blank even when the caller
    // reuses a vector: 0 for a V, f = 1 and u = 0 for a correction.
    out.assign(static_cast<std::size_t>(std::max(n, 0)), T{});
    limit = std::min(n, limit);
    if (rows.empty())
    {
        // Copies the first limit rows without looking at the marks. This relies on MissingRows
        // having been called with the same empty list, which makes the caller fill every row below
        // limit beforehand.
        std::copy_n(all.begin(), std::max(limit, 0), out.begin());
        return;
    }
    for (const std::int32_t k : rows)
    {
        if (k >= 0 && k < limit)
            out[static_cast<std::size_t>(k)] = all[static_cast<std::size_t>(k)];
    }
}
} // namespace

// Only the rows asked for are worked out, each once per day or block, whichever predictor asks first:
// a station uses a few dozen of the table's rows.
void CHarmonics::GetDayArguments(std::vector<double>& V, std::int32_t d, int n,
                                 std::span<const std::int32_t> rows) const
{
    // Held to the end, through the calculation as well as the lookup. It covers the entries, the
    // clock and the scratch list missing, and a second thread asking for the same day waits and
    // then finds the rows ready.
    const std::lock_guard lock(m_shared.mutex);
    auto& entry = SharedEntry(m_shared.days, m_shared.clock, d);
    const int limit = std::min(n, m_rowCount);
    MissingRows(m_shared.missing, entry, limit, rows);
    // When the entry already holds every wanted row, the astronomical longitudes are not worked
    // out at all and the call comes down to a copy.
    if (!m_shared.missing.empty())
    {
        // Sized for the whole table, not for n, since a later call may ask for higher rows. On an
        // entry already that size this changes nothing, so the rows it holds survive.
        entry.values.resize(static_cast<std::size_t>(m_rowCount));
        const std::array<double, 7> A = ArgumentVector(MeanLongitudes(d));
        for (const std::int32_t k : m_shared.missing)
        {
            entry.values[static_cast<std::size_t>(k)] = Argument(m_doodson[static_cast<std::size_t>(k)], A);
            // Marked once the value is in place, because a marked row is not worked out again as
            // long as the entry keeps its day.
            entry.Mark(k);
        }
    }
    CopyRows(V, entry.values, n, limit, rows);
}

void CHarmonics::GetNodalCorrections(std::vector<SNodalCorrection>& out, std::int32_t first, int n,
                                     std::span<const std::int32_t> rows) const
{
    const std::lock_guard lock(m_shared.mutex);
    // The key is the day as passed in. Another day of the same block would get an entry and values
    // of its own, so callers have to agree on the block's first day to share one.
    auto& entry = SharedEntry(m_shared.blocks, m_shared.clock, first);
    const int limit = std::min(n, m_rowCount);
    MissingRows(m_shared.missing, entry, limit, rows);
    if (!m_shared.missing.empty())
    {
        entry.values.resize(static_cast<std::size_t>(m_rowCount));
        // The perigee and the node are taken at the first day and serve for every row of the
        // entry, including rows added by later calls, so the result does not depend on the order
        // in which rows are asked for.
        const SMeanLongitudes l = MeanLongitudes(first);
        std::vector<SNodalCorrection> some;
        // The mutex is held here and std::mutex cannot be locked twice by one thread, so
        // ComputeNodalCorrections must not call the Get methods. Its result is indexed by row
        // number, not by position in missing, hence the full table size.
        ComputeNodalCorrections(some, l.p, l.N, m_rowCount, m_shared.missing);
        for (const std::int32_t k : m_shared.missing)
        {
            entry.values[static_cast<std::size_t>(k)] = some[static_cast<std::size_t>(k)];
            entry.Mark(k);
        }
    }
    CopyRows(out, entry.values, n, limit, rows);
}

void CHarmonics::ComputeNodalCorrections(std::vector<SNodalCorrection>& out, double p, double N, int n) const
{
    // Lists only rows that exist, while out is still sized by n in the call below; entries past
    // the table keep f = 1 and u = 0.
    std::vector<std::int32_t> all(static_cast<std::size_t>(std::clamp(n, 0, m_rowCount)));
    for (std::size_t k = 0; k < all.size(); ++k)
        all[k] = static_cast<std::int32_t>(k);
    ComputeNodalCorrections(out, p, N, n, all);
}

void CHarmonics::ComputeNodalCorrections(std::vector<SNodalCorrection>& out, double p, double N, int n,
                                         std::span<const std::int32_t> rows) const
{
    out.assign(static_cast<std::size_t>(std::max(n, 0)), SNodalCorrection{});

    // The eight basic corrections in nodal-code order: sqrt(M2), O1, K1, J1, L2, M2, N2, K2.
    std::array<SNodalCorrection, 8> basis;
    // f of M2, from 0.9633 at N = 0 to 1.0379 at N = 180. It is named because three of the basic
    // corrections use it.
    const double fM2 = 1.0004 - 0.0373 * Cos(N) + 0.0002 * Cos(2 * N);
    // Half of M2's correction, for codes with an odd number of M2 halves: f is the square root and
    // u half the angle. M3, AZZZZAZZ, takes one half and one whole, so its u is -1.07 - 2.14 =
    // -3.21 times Sin(N).
    basis[0] = {std::sqrt(fM2), -1.07 * Sin(N)};
    basis[1] = {1.0089 + 0.1871 * Cos(N) - 0.0147 * Cos(2 * N) + 0.0014 * Cos(3 * N),
                10.8 * Sin(N) - 1.34 * Sin(2 * N) + 0.19 * Sin(3 * N)};
    basis[2] = {1.0060 + 0.1150 * Cos(N) - 0.0088 * Cos(2 * N) + 0.0006 * Cos(3 * N),
                -8.86 * Sin(N) + 0.68 * Sin(2 * N) - 0.07 * Sin(3 * N)};
    basis[3] = {1.0129 + 0.1676 * Cos(N) - 0.0170 * Cos(2 * N) + 0.0016 * Cos(3 * N),
                -12.94 * Sin(N) + 1.34 * Sin(2 * N) - 0.19 * Sin(3 * N)};
    // For L2, a and b are the two components of one vector, whose length is f and whose direction
    // is u. The perigee makes it vary widely: with N = 0, f is 0.5867 at p = 0 and 1.3393 at p =
    // 90.
    const double a =
        1 - 0.2505 * Cos(2 * p) - 0.1102 * Cos(2 * p - N) - 0.0156 * Cos(2 * p - 2 * N) - 0.037 * Cos(N);
    const double b =
        -0.2505 * Sin(2 * p) - 0.1102 * Sin(2 * p - N) - 0.0156 * Sin(2 * p - 2 * N) - 0.037 * Sin(N);
    basis[4] = {std::sqrt(a * a + b * b), Atan2(b, a)};
    basis[5] = {fM2, -2.14 * Sin(N)};
    // N2 takes the same f and u as M2 but has a position of its own in the nodal code, so the two
    // counts stay separate.
    basis[6] = {fM2, -2.14 * Sin(N)};
    basis[7] = {1.0246 + 0.2863 * Cos(N) + 0.0083 * Cos(2 * N) - 0.0015 * Cos(3 * N),
                -17.74 * Sin(N) + 0.68 * Sin(2 * N) - 0.04 * Sin(3 * N)};

    const int limit = std::min(n, m_rowCount);
    for (const std::int32_t k : rows)
    {
        // The limit is within both out and the table, so it guards the write to out and the reads
        // of m_nodalKind and m_nodal alike.
        if (k < 0 || k >= limit)
            continue;
        SNodalCorrection& r = out[static_cast<std::size_t>(k)];
        switch (m_nodalKind[static_cast<std::size_t>(k)])
        {
        case 1:
        {
            // Only f changes with the node, from about 0.871 at N = 0 to about 1.131 at N = 180; u
            // stays 0.
            const double t = 0.9137 - 0.03569 * Cos(N);
            r = {(t * t - 0.3333333333333333) / 0.5021, 0.0};
            break;
        }
        case 2:
            r = {1.043 + 0.414 * Cos(N), -23.7 * Sin(N) + 2.7 * Sin(2 * N) - 0.4 * Sin(3 * N)};
            break;
        case 3:
        {
            // Again a vector turned into length and direction. With N = 0 and p = 0 it is (2.4,
            // 0), so f = 2.4 and u = 0; at p = 90 it is (0, 1.2), so f = 1.2 and u = 90.
            const double am = 2 * Cos(p) + 0.4 * Cos(p - N);
            const double bm = Sin(p) + 0.2 * Sin(p - N);
            r = {std::sqrt(am * am + bm * bm), Atan2(bm, am)};
            break;
        }
        default:
        {
            // The sum and the product below build on the u = 0 and f = 1 that assign put into out,
            // so a row must appear only once in rows.
            const auto& c = m_nodal[static_cast<std::size_t>(k)];
            for (std::size_t i = 0; i < 8; ++i)
            {
                // The sign of the count matters here: 2SM2 has -1 for M2, so at N = 90 its u is
                // +2.14 where M2's is -2.14.
                r.u += c[i] * basis[i].u;
                // The factor is multiplied in once per count whatever the sign, and never divided
                // out, so 2SM2 has the same f as M2. For MK3, one K1 and one M2, N = 0 gives
                // 1.1128 x 0.9633, about 1.072.
                for (int m = std::abs(c[i]); m > 0; --m)
                    r.f *= basis[i].f;
            }
        }
        }
    }
}
} // namespace tide
