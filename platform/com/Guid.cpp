#include "com/Guid.h"

namespace com
{
QString FormatGuid(const GUID& g)
{
    return QString::asprintf("{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", unsigned(g.Data1),
                             unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2],
                             g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
}
} // namespace com
