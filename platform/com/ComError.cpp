/*
 * Makes a message for an error's HRESULT: the text HResultMessage finds, without trailing line
 * breaks, otherwise a numbered or hexadecimal fallback.
 */
#include "com/ComError.h"

#include "win/LastError.h"

namespace com
{
QString CComError::ErrorMessage() const
{
    if (auto text = win::HResultMessage(m_hr))
    {
        while (!text->isEmpty() && (text->back() == u'\n' || text->back() == u'\r'))
            text->chop(1);
        return *text;
    }
    const auto code = static_cast<std::uint32_t>(m_hr);
    // 0x80040201 becomes "IDispatch error #1"; codes outside this range print in hex.
    if (code >= 0x80040201u && code <= 0x8004FFFFu)
        return QStringLiteral("IDispatch error #%1").arg(code - 0x80040200u);
    return QStringLiteral("Unknown error 0x") + QString::number(code, 16).toUpper();
}
} // namespace com
