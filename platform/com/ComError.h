#pragma once
// A failed COM call as the client side sees it: the result code and the error information that the
// object set (description, source, interface), thrown by value by the layer's smart-pointer helpers.

#include "com/Guid.h"
#include "win/Types.h"

#include <QString>

namespace com
{
class CComError
{
public:
    explicit CComError(HRESULT hr, QString description = {}, QString source = {}, GUID guid = {})
        : m_hr(hr), m_description(std::move(description)), m_source(std::move(source)), m_guid(guid)
    {
    }

    HRESULT Error() const { return m_hr; }
    // The system's message for the code without its line break; otherwise a generated text.
    QString ErrorMessage() const;
    // Empty when the object set no error information.
    const QString& Description() const { return m_description; }
    const QString& Source() const { return m_source; }
    // All zeros when the object set no error information.
    const GUID& Guid() const { return m_guid; }

private:
    HRESULT m_hr;
    QString m_description;
    QString m_source;
    GUID m_guid;
};
} // namespace com
