#pragma once
// The one way the program fails: an exception thrown by value that carries a description for the user,
// technical details, and the source file and line where it was raised or converted.

#include <QString>

#include <exception>

namespace win
{
class CException;
class CArchiveException;
class CFileException;
} // namespace win
namespace com
{
class CComError;
}

namespace env
{
class CExceptionBase
{
public:
    virtual ~CExceptionBase() = default;
    virtual QString GetDescription() const = 0;
    virtual QString GetDetails() const = 0;
    virtual QString GetSourceFile() const = 0;
    virtual int GetSourceLine() const = 0;
};

// The source file and line every concrete exception of ours carries.
class CExceptionAt : public CExceptionBase
{
public:
    QString GetSourceFile() const override { return m_sourceFile; }
    int GetSourceLine() const override { return m_line; }

protected:
    CExceptionAt(QString sourceFile, int line) : m_sourceFile(std::move(sourceFile)), m_line(line) {}

private:
    QString m_sourceFile;
    int m_line;
};

// The program's own failures.
class CExceptionUser : public CExceptionAt
{
public:
    CExceptionUser(QString description, QString details, QString sourceFile, int line)
        : CExceptionAt(std::move(sourceFile), line), m_description(std::move(description)),
          m_details(std::move(details))
    {
    }
    QString GetDescription() const override { return m_description; }
    QString GetDetails() const override { return m_details; }

private:
    QString m_description;
    QString m_details;
};

// A standard-library exception converted at a boundary.
class CExceptionSTL : public CExceptionAt
{
public:
    CExceptionSTL(const std::exception& e, QString sourceFile, int line);
    QString GetDescription() const override { return m_description; }
    QString GetDetails() const override { return QStringLiteral("std::exception of type ") + m_typeName; }

private:
    QString m_description;
    QString m_typeName;
};

// A framework exception of our platform layers converted at a boundary. The exception may be null.
class CExceptionMFC : public CExceptionAt
{
public:
    CExceptionMFC(const win::CException* e, QString sourceFile, int line);
    QString GetDescription() const override { return m_description; }
    QString GetDetails() const override { return m_details; }

private:
    QString m_description;
    QString m_details;
};

class CExceptionMFC_Archive : public CExceptionAt
{
public:
    CExceptionMFC_Archive(const win::CArchiveException* e, QString sourceFile, int line);
    QString GetDescription() const override { return m_description; }
    QString GetDetails() const override { return m_details; }

private:
    QString m_description;
    QString m_details;
};

class CExceptionMFC_File : public CExceptionAt
{
public:
    CExceptionMFC_File(const win::CFileException* e, QString sourceFile, int line);
    QString GetDescription() const override { return QStringLiteral("Unable to access a file correctly"); }
    QString GetDetails() const override { return m_details; }

private:
    QString m_details;
};

// A failed COM call converted at a boundary.
class CExceptionCOM : public CExceptionAt
{
public:
    CExceptionCOM(const com::CComError& e, QString sourceFile, int line);
    QString GetDescription() const override;
    QString GetDetails() const override;
    std::int32_t GetResult() const { return m_result; }

private:
    std::int32_t m_result;
    QString m_message;
    QString m_description;
    QString m_errorSource;
    QString m_guid;
};

// "File(13): Description - Details"; the dash and details only when there are details.
// Works for both exception roots.
template <class Exception> QString FormatException(const Exception& e)
{
    QString text = e.GetSourceFile();
    text += u'(';
    text += QString::number(e.GetSourceLine());
    text += u"): ";
    text += e.GetDescription();
    const QString details = e.GetDetails();
    if (!details.isEmpty())
    {
        text += u" - ";
        text += details;
    }
    return text;
}
} // namespace env
