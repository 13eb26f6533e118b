#pragma once
// The contents of a type library as plain data, and the file format that carries it.
//
// A library is a list of types (enumerations, records, interfaces and coclasses) with their
// identifiers, flags and help strings; an interface lists its own methods in slot order with their
// member identifiers and parameters. The file format is ours: little-endian, a fixed header with the
// payload's length and checksum, then the fields in the order of these structures. A module carries
// the same bytes as its type-library resource.

#include "com/Automation.h"
#include "com/Guid.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace com
{
enum TYPEKIND : BYTE
{
    TKIND_ENUM = 0,
    TKIND_RECORD = 1,
    TKIND_INTERFACE = 3,
    TKIND_DISPATCH = 4,
    TKIND_COCLASS = 5,
};

// Type flags.
constexpr WORD TYPEFLAG_FCANCREATE = 0x2;
constexpr WORD TYPEFLAG_FHIDDEN = 0x10;
constexpr WORD TYPEFLAG_FDUAL = 0x40;
constexpr WORD TYPEFLAG_FOLEAUTOMATION = 0x100;
constexpr WORD TYPEFLAG_FDISPATCHABLE = 0x1000;

enum INVOKEKIND : BYTE
{
    INVOKE_FUNC = 1,
    INVOKE_PROPERTYGET = 2,
    INVOKE_PROPERTYPUT = 4,
};

// Method flags.
constexpr WORD FUNCFLAG_FRESTRICTED = 0x1;

// Parameter flags.
constexpr WORD PARAMFLAG_FIN = 0x1;
constexpr WORD PARAMFLAG_FOUT = 0x2;
constexpr WORD PARAMFLAG_FRETVAL = 0x8;

// Implemented-interface flags of a coclass.
constexpr WORD IMPLTYPEFLAG_FDEFAULT = 0x1;

// Element types beyond the automation ones of a VARIANT.
constexpr VARTYPE VT_HRESULT = 25;
constexpr VARTYPE VT_USERDEFINED = 29;

// A parameter or field type: a base type under 0, 1 or 2 levels of pointer; a user-defined base names
// a type of the same library.
struct SElemType
{
    VARTYPE vt = VT_EMPTY;
    BYTE indirection = 0;
    QString userType;

    friend bool operator==(const SElemType&, const SElemType&) = default;
};

struct SParamData
{
    QString name;
    WORD flags = 0;
    SElemType type;

    friend bool operator==(const SParamData&, const SParamData&) = default;
};

struct SFuncData
{
    QString name;
    DISPID memberId = 0;
    INVOKEKIND invokeKind = INVOKE_FUNC;
    WORD flags = 0;
    WORD slot = 0; // index in the interface's method table, counting the inherited slots
    QString help;
    std::vector<SParamData> params;

    friend bool operator==(const SFuncData&, const SFuncData&) = default;
};

// An enumeration member (value) or a record field (byte offset, type, element count for arrays).
struct SVarData
{
    QString name;
    LONGLONG value = 0;
    SElemType type;
    WORD count = 0;
    QString help;

    friend bool operator==(const SVarData&, const SVarData&) = default;
};

struct SImplData
{
    QString name;
    WORD flags = 0;

    friend bool operator==(const SImplData&, const SImplData&) = default;
};

struct STypeData
{
    TYPEKIND kind = TKIND_INTERFACE;
    QString name;
    GUID guid;
    WORD flags = 0;
    QString help;
    WORD majorVersion = 0;
    WORD minorVersion = 0;
    QString base;                // interfaces: the base interface's name ("IUnknown", "IDispatch" or ours)
    std::vector<SFuncData> funcs; // interfaces: the own methods, after the base's
    std::vector<SVarData> vars;   // enumerations and records
    std::vector<SImplData> impls; // coclasses

    friend bool operator==(const STypeData&, const STypeData&) = default;
};

struct STypeLibData
{
    GUID libid;
    WORD majorVersion = 0;
    WORD minorVersion = 0;
    LCID lcid = 0;
    QString name;
    QString help;
    std::vector<STypeData> types;

    const STypeData* Find(const QString& name) const;
    const STypeData* Find(REFGUID guid) const;

    friend bool operator==(const STypeLibData&, const STypeLibData&) = default;
};

QByteArray WriteTypeLib(const STypeLibData& library);
// Null with a reason when the bytes are not a whole, consistent library (bad header, checksum,
// truncated or trailing bytes, a base or user type the library does not hold).
std::optional<STypeLibData> ReadTypeLib(const QByteArray& bytes, QString* reason = nullptr);
// The first well-formed library embedded anywhere in bytes (a module carrying it as a resource).
std::optional<STypeLibData> FindTypeLib(const QByteArray& bytes);
} // namespace com
