// Building a presentation library parses every look-up entry's instructions once: about 1,300 texts for
// a published library, which must take well under 5 ms.
#include "s57/Symbology.h"

#include <benchmark/benchmark.h>

#include <QStringList>

namespace
{
// A library's mix: fills, patterns, lines, symbols with rotations, texts and procedure calls.
QStringList GeneratedLibraryTexts()
{
    const QStringList kinds = {
        "AC(DEPVS);LS(SOLD,1,CHGRD)",
        "AC(NODTA);AP(PRTSUR01);LS(SOLD,2,CHGRD)",
        "SY(TSSLPT51,ORIENT);LS(DASH,3,TRFCD);CS(RESTRN01)",
        "SY(BOYCAN01);TX(OBJNAM,1,2,2,'15110',0,0,CHBLK,26)",
        "TE('by %s','OBJNAM',3,1,2,'15110',1,-1,CHBLK,21);SY(LIGHTS82,90)",
        "LC(DWRUTE51);CS(RESTRN01)",
        "CS(DEPARE03)",
        "AC(TRFCF,3);AP(TSSJCT02)",
        "LS(DASH,4,TRFCD)",
        "SY(MORFAC03);CS(SLCONS04)",
    };
    QStringList texts;
    for (int i = 0; i < 1300; ++i)
        texts.append(kinds[i % kinds.size()]);
    return texts;
}
} // namespace

static void ParseLibraryInstructions(benchmark::State& state)
{
    const QStringList texts = GeneratedLibraryTexts();
    for (auto _ : state)
    {
        for (const QString& text : texts)
        {
            s57::CSymbology::DrawInfoList list;
            benchmark::DoNotOptimize(s57::CSymbology::ParseInstructions(list, text, nullptr, true));
        }
    }
    state.SetItemsProcessed(state.iterations() * texts.size());
}
BENCHMARK(ParseLibraryInstructions)->Unit(benchmark::kMillisecond);
