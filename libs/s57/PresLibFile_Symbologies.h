#pragma once
// The look-up entries of the presentation library text: each complete LUPT, ATTC, INST, DISC, LUCM
// group after the library identification becomes a CSymbology, paired with its object class text. An
// edition 4 library lists a class's less specific entries first; the reader moves the more specific
// ones ahead so that entries can be tried in table order.

#include "s57/PresLibLine.h"
#include "s57/PresLibRecord.h"
#include "s57/Symbology.h"

#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pmx
{
class CProgressMonitor;
}

namespace s57
{
class CPresentationLibrary;

namespace PresLibFile
{
using SymbologyList = std::vector<std::pair<QString, std::shared_ptr<CSymbology>>>;

// The entries of the text in text order (edition 4 reordered). Entries of classes outside the catalogue
// are logged and left out. objectNames adds the object-name text to classes that have OBJNAM.
SymbologyList ReadSymbologies(const CPresLibBuffer& text, pmx::CProgressMonitor& monitor,
                              const CPresentationLibrary* library, bool objectNames);

std::shared_ptr<CSymbology> MakeSymbology(const CPresLibRecord_LUPT& lupt, const CPresLibRecord_ATTC& attc,
                                          const CPresLibRecord_Text& inst, const CPresLibRecord_DISC& disc,
                                          const CPresLibRecord_LUCM& lucm, const CPresentationLibrary* library,
                                          bool objectNames);

// Whether the LBID text names edition 4 or later: its third part read whole as a number.
bool IsEdition4(QStringView lbid);
// Every condition of subset also stands in set (same code, identical value).
bool IsAttributeSubset(const CSymbology& subset, const CSymbology& set);

// The first occurrence of word at or after start, when no letter touches it; none otherwise (later
// occurrences are not tried).
std::optional<std::pair<qsizetype, qsizetype>> FindWord(QStringView text, QStringView word, qsizetype start);
// Whether the instruction already shows OBJNAM through TX or TE.
bool HasObjectNameText(QStringView instruction);
// The instruction with the object-name text of the class and primitive added before its conditional
// procedure; unchanged when the class has no OBJNAM or the instruction shows it already.
QString AddObjectNameText(const QString& instruction, int objectCode, int primitive);
} // namespace PresLibFile
} // namespace s57
