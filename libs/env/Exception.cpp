/*
 * Converts exceptions of the standard library, the framework and COM into the program's own types.
 * The constructors do the work: they copy the texts out of the source, so a converted object no
 * longer needs it, and pick fixed words where the framework gives none. The getters then mostly
 * return stored strings; only the COM type puts its texts together on each call.
 */
#include "env/Exception.h"

#include "com/ComError.h"
#include "win/FrameworkException.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace env
{
namespace
{
QString DemangledTypeName(const std::type_info& type)
{
    int status = 0;
    // __cxa_demangle returns a malloc buffer that the caller owns, hence free as the deleter;
    // fromUtf8 copies the characters before it runs.
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    // When demangling fails the mangled name is used, so there is still something to report.
    return QString::fromUtf8(status == 0 && name ? name.get() : type.name());
}
} // namespace

CExceptionSTL::CExceptionSTL(const std::exception& e, QString sourceFile, int line)
    : CExceptionAt(std::move(sourceFile), line), m_description(QString::fromLocal8Bit(e.what()))
{
    try
    {
        // typeid on a reference to a polymorphic class gives the dynamic type, so a
        // std::runtime_error caught as std::exception& is named as itself.
        m_typeName = DemangledTypeName(typeid(e));
    }
    catch (...)
    {
        // The details then name no type; the conversion itself must not fail.
    }
}

// For a null exception the details stay empty, and FormatException then leaves out the dash:
// "f(1): A problem occurred".
CExceptionMFC::CExceptionMFC(const win::CException* e, QString sourceFile, int line)
    : CExceptionAt(std::move(sourceFile), line)
{
    if (e)
    {
        QString message;
        if (e->GetErrorMessage(message))
            m_description = message;

        // The first test that holds decides the text. The internet case uses dynamic_cast because
        // it also needs the object's error code.
        if (e->IsKindOf<win::CInvalidArgException>())
            m_details = QStringLiteral("MFC Invalid argument exception condition");
        else if (e->IsKindOf<win::CMemoryException>())
            m_details = QStringLiteral("MFC Out of memory exception");
        else if (e->IsKindOf<win::CNotSupportedException>())
            m_details = QStringLiteral("MFC Request for an unsupported operation");
        else if (e->IsKindOf<win::CArchiveException>())
            m_details = QStringLiteral("MFC Archive exception");
        else if (e->IsKindOf<win::CFileException>())
            m_details = QStringLiteral("MFC File specific exception");
        else if (e->IsKindOf<win::CResourceException>())
            m_details = QStringLiteral("MFC Windows resource not found or not creatable");
        else if (e->IsKindOf<win::CUserException>())
            m_details = QStringLiteral("Exception that indicates that a resource could not be found");
        else if (auto internet = dynamic_cast<const win::CInternetException*>(e))
            m_details =
                QStringLiteral("Internet exception, error code ") + QString::number(internet->ErrorCode());
        else
            m_details = QStringLiteral("Unknown MFC exception type");
    }
    // Catches three cases: a null exception, one that yields no message, and one whose message is
    // empty.
    if (m_description.isEmpty())
        m_description = QStringLiteral("A problem occurred");
}

// The fixed description stands unless the message contains a tab; a message without one becomes
// the details as a whole.
CExceptionMFC_Archive::CExceptionMFC_Archive(const win::CArchiveException* e, QString sourceFile, int line)
    : CExceptionAt(std::move(sourceFile), line),
      m_description(QStringLiteral("Unable to access an archive within a file"))
{
    if (e)
    {
        QString message;
        if (e->GetErrorMessage(message))
            m_details = message;
    }
    // The archive code of the program words its messages as description, tab, details.
    const qsizetype tab = m_details.indexOf(u'\t');
    // Only the first tab splits: "A\tB\tC" gives description "A" and details "B\tC". A leading tab
    // leaves the description empty.
    if (tab >= 0)
    {
        // The description must be cut first, since the next statement overwrites the string both
        // parts come from.
        m_description = m_details.left(tab);
        m_details = m_details.mid(tab + 1);
    }
    // Tested after the split, so that "A\t", whose details part is empty, gets the fixed words
    // too.
    if (m_details.isEmpty())
        m_details = QStringLiteral("Unspecified cause");
}

CExceptionMFC_File::CExceptionMFC_File(const win::CFileException* e, QString sourceFile, int line)
    : CExceptionAt(std::move(sourceFile), line)
{
    if (e)
    {
        QString message;
        if (e->GetErrorMessage(message))
            m_details = message;
    }
    if (m_details.isEmpty())
        m_details = QStringLiteral("Unspecified cause");
}

CExceptionCOM::CExceptionCOM(const com::CComError& e, QString sourceFile, int line)
    : CExceptionAt(std::move(sourceFile), line), m_result(e.Error()), m_message(e.ErrorMessage()),
      m_description(e.Description()), m_errorSource(e.Source()), m_guid(com::FormatGuid(e.Guid()))
{
}

QString CExceptionCOM::GetDescription() const
{
    return m_description.isEmpty() ? QStringLiteral("A problem with COM occurred") : m_description;
}

QString CExceptionCOM::GetDetails() const
{
    // The cast to unsigned makes a negative result print as its eight hex digits, such as
    // 0x80004005 for E_FAIL.
    QString details = QString::asprintf("COM problem: HRESULT = 0x%08x", static_cast<unsigned>(m_result));
    details += QStringLiteral(" (") + m_message + u')';
    if (!m_errorSource.isEmpty())
        details += QStringLiteral(", Source = ") + m_errorSource;
    // Unlike the source, the GUID is always written, even when it is all zeros.
    details += QStringLiteral(", GUID = ") + m_guid;
    return details;
}
} // namespace env
