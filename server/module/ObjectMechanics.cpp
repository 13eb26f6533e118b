/*
 * Turns the received record text into a plain string for the predictor builders, and turns a
 * failed load into error information with a matching result code.
 */
#include "module/ObjectMechanics.h"

#include "com/ComBSTR.h"
#include "com/ErrorInfo.h"
#include "engine/RecordCipher.h"

#include <climits>

using namespace Qt::StringLiterals;

namespace tide
{
std::optional<std::string> DecipherStation(BSTR data, short nDAV, short nArea, BSTR number)
{
    const UINT length = data ? com::SysStringLen(data) : 0;
    // Refusing INT_MAX itself keeps the length plus its terminator within int: the longest text
    // accepted is 2147483646 characters.
    if (length >= static_cast<UINT>(INT_MAX))
        return std::nullopt;
    // The buffer's last character is its terminator, whatever the decipherer writes before it.
    std::string text(length, '\0');
    if (!DecipherRecord(text.data(), data, static_cast<int>(length), nDAV, nArea, number))
        return std::nullopt;
    return text;
}

HRESULT ReportLoadFailure(const com::CLSID& clsid, const com::IID& iid, const char16_t* kind, BSTR number,
                          const QString& reason) noexcept
{
    try
    {
        QString description = u"Unable to load "_s + QString::fromUtf16(kind) + u' ' + com::ToQString(number);
        if (reason.isEmpty())
            description += u" : One or more of the parameters are invalid."_s;
        else
            description += u" : "_s + reason + u'.';
        return com::ReportError(clsid, description, iid, E_INVALIDARG);
    }
    catch (...)
    {
        // Composing the description can throw; the caller still gets the same failure code.
        return E_INVALIDARG;
    }
}
} // namespace tide
