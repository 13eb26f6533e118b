// Calls methods of a registered server object by name, through IDispatch and the registered type
// library, as a script client would:
//   zv-dispatch <coclass> <method> [argument ...] [, <method> [argument ...]] ...
// Each argument is text that the method's type information converts (dates as ISO 8601, e.g.
// 2027-01-01T00:00Z); "@file" passes the file's text. [out] parameters and the result are printed.
#include "api/ZvkespLib.h"
#include "com/Activation.h"
#include "com/ComPtr.h"
#include "com/ComVariant.h"
#include "com/TypeInfo.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QTimeZone>

#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace
{
// Turns a command line into calls on one COM object and prints what they answer. Run splits the
// words into calls at lone commas, finds the class by name in the registered type library, creates
// a single object and invokes the calls on it in order, so a port loaded by one call is there for
// the next. The type information says which parameters take a text and which are [out], and Invoke
// does the conversion. The first failure writes one line to standard error and ends with status 1,
// while earlier output stands.
void Print(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

// Returns the exit status itself, so a caller can report and leave in one statement.
int Fail(const QString& text)
{
    std::fputs((u"zv-dispatch: "_s + text + u'\n').toUtf8().constData(), stderr);
    return 1;
}

// Days since 30 December 1899, in UTC: 46388.25 gives 2027-01-01T06:00:00Z. The rounding keeps a
// floating-point shortfall from showing as the second before.
QString DateText(double days)
{
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), QTimeZone::utc());
    return epoch.addMSecs(qRound64(days * 86400000.0)).toString(Qt::ISODate);
}

// The pointer must lead to a value of the type that vt names, either inside a variant or copied
// from an array. For a type not listed the value is not read and just the type number is printed.
QString ScalarText(com::VARTYPE vt, const void* p)
{
    switch (vt)
    {
    case com::VT_R8:
        return QString::number(*static_cast<const double*>(p), 'g', 12);
    case com::VT_DATE:
        return DateText(*static_cast<const double*>(p));
    case com::VT_I2:
        return QString::number(*static_cast<const short*>(p));
    case com::VT_I4:
    case com::VT_INT:
        return QString::number(*static_cast<const LONG*>(p));
    case com::VT_BOOL:
        return *static_cast<const com::VARIANT_BOOL*>(p) ? QStringLiteral("true") : QStringLiteral("false");
    case com::VT_BSTR:
        // By COM convention a null BSTR is an empty string, so it prints as one.
        return QString::fromUtf16(*static_cast<const com::BSTR*>(p) ? *static_cast<const com::BSTR*>(p) : u"");
    default:
        return QStringLiteral("(type %1)").arg(vt);
    }
}

// Arrays are tested first because their vt is a flag joined to the element type: 0x2005 is an
// array of doubles, and the mask leaves 5, VT_R8. Only the first dimension is walked.
QString VariantText(const VARIANT& v)
{
    if (v.vt & com::VT_ARRAY)
    {
        const com::VARTYPE element = v.vt & com::VT_TYPEMASK;
        // These starting bounds describe an empty range, so the text is "[]" if neither bound can
        // be read.
        LONG lower = 0, upper = -1;
        com::SafeArrayGetLBound(v.parray, 1, &lower);
        com::SafeArrayGetUBound(v.parray, 1, &upper);
        QStringList items;
        for (LONG i = lower; i <= upper; ++i)
        {
            com::CComVariant item;
            // The type is set before the element is fetched, so the variant's destructor knows
            // what to release, such as a copied string.
            item.vt = element;
            // llVal lies at the start of the variant's value, so its address serves for each
            // scalar type. An element that cannot be read is left out of the list.
            if (SUCCEEDED(com::SafeArrayGetElement(v.parray, &i, &item.llVal)))
                items << ScalarText(element, &item.llVal);
        }
        return u'[' + items.join(u", ") + u']';
    }
    if (v.vt == com::VT_EMPTY)
        return QStringLiteral("(empty)");
    if (v.vt == com::VT_DISPATCH || v.vt == com::VT_UNKNOWN)
        return QStringLiteral("(object)");
    return ScalarText(v.vt, &v.llVal);
}

// One call: the method's name and its [in] arguments as texts.
struct SCall
{
    QString method;
    QStringList args;
};

// Expects the words without the program's name: the class first, then the first method. Returns
// the exit status.
int Run(const QStringList& argv)
{
    if (argv.size() < 2)
        return Fail(QStringLiteral("usage: zv-dispatch <coclass> <method> [argument ...] [, <method> ...]"));
    std::vector<SCall> calls;
    for (qsizetype i = 1; i < argv.size(); ++i)
    {
        // Only a comma that is a word by itself separates calls, and repeated commas make no empty
        // call. "ZoneTime , Load 3 1" becomes ZoneTime without arguments and Load with two.
        if (argv[i] == u",")
            continue;
        if (i == 1 || argv[i - 1] == u",")
            calls.push_back({argv[i], {}});
        else
            calls.back().args << argv[i];
    }

    com::CComPtr<com::ITypeLib> lib;
    if (FAILED(com::LoadRegTypeLib(LIBID_ZvkespLib, ZvkespLibMajorVersion, ZvkespLibMinorVersion, 0x409, &lib)))
        return Fail(QStringLiteral("the server's type library is not registered"));
    com::CLSID clsid{};
    bool found = false;
    for (UINT i = 0; i < lib->GetTypeInfoCount() && !found; ++i)
    {
        com::TYPEKIND kind{};
        com::BSTR name = nullptr;
        lib->GetTypeInfoType(i, &kind);
        lib->GetDocumentation(static_cast<int>(i), &name, nullptr, nullptr, nullptr);
        // Only coclass entries count, so naming an interface is refused as an unknown class.
        if (kind == com::TKIND_COCLASS && QString::fromUtf16(name).compare(argv[0], Qt::CaseInsensitive) == 0)
        {
            com::CComPtr<com::ITypeInfo> info;
            com::TYPEATTR attr{};
            // found is set only when the class id was really read; otherwise the search goes on
            // and may end with "no class".
            if (SUCCEEDED(lib->GetTypeInfo(i, &info)) && SUCCEEDED(info->GetTypeAttr(&attr)))
            {
                clsid = attr.guid;
                found = true;
            }
        }
        // The name belongs to the caller and is freed on each turn. The loop ends through its
        // condition and not a break, so the matching name is freed as well.
        com::SysFreeString(name);
    }
    if (!found)
        return Fail(u"no class "_s + argv[0] + u" in the type library"_s);

    com::CComPtr<com::IDispatch> object;
    HRESULT hr = com::CoCreateInstance(clsid, nullptr, 1, com::IDispatch::iid, reinterpret_cast<void**>(&object));
    if (FAILED(hr))
        return Fail(u"cannot create "_s + argv[0] + QStringLiteral(" (0x%1)").arg(quint32(hr), 8, 16, QChar(u'0')));
    com::CComPtr<com::ITypeInfo> info;
    // The ids from IDispatch do not tell how many parameters a method has or which are [out]; that
    // comes from here.
    if (FAILED(object->GetTypeInfo(0, 0x409, &info)))
        return Fail(QStringLiteral("the object has no type information"));

    for (const SCall& call : calls)
    {
        // GetIDsOfNames takes pointers to writable characters, so it is given a copy of the name.
        // A name is looked up when its turn comes, after the earlier calls have run and printed.
        std::u16string name(reinterpret_cast<const char16_t*>(call.method.utf16()), call.method.size());
        com::LPOLESTR names[] = {name.data()};
        com::DISPID id = com::DISPID_UNKNOWN;
        if (FAILED(object->GetIDsOfNames(com::GUID_NULL, names, 1, 0x409, &id)))
            return Fail(u"no method "_s + call.method);
        const com::SFuncData* func = nullptr;
        info->GetMemberData(id, &func);

        // Every [out] parameter gets a variant of its own; the [in] ones take the texts in order. The
        // arguments own their texts, so a refused call frees those made before it.
        std::vector<com::CComVariant> outs(func->params.size());
        std::vector<com::CComVariant> args;
        // Room for all arguments at once, so that adding one does not move the variants already
        // made.
        args.reserve(func->params.size());
        qsizetype next = 0;
        for (std::size_t p = 0; p < func->params.size(); ++p)
        {
            const com::SParamData& param = func->params[p];
            // The return value is not passed as an argument; Invoke delivers it in its result. So
            // args can be shorter than the parameter list.
            if (param.flags & com::PARAMFLAG_FRETVAL)
                continue;
            com::CComVariant& arg = args.emplace_back();
            if (param.flags & com::PARAMFLAG_FOUT)
            {
                arg.vt = com::VT_BYREF | com::VT_VARIANT;
                // outs has its full size from the start and does not grow, so this address stays
                // good until Invoke has written through it.
                arg.pvarVal = &outs[p];
            }
            else
            {
                if (next >= call.args.size())
                    return Fail(call.method + u" needs "_s + param.name);
                QString text = call.args[next++];
                // A leading "@" is taken as a file name for any [in] parameter, so such a text
                // cannot be passed literally. Trimming drops the line end that editors leave.
                if (text.startsWith(u'@'))
                {
                    QFile file(text.mid(1));
                    if (!file.open(QIODevice::ReadOnly))
                        return Fail(u"cannot read "_s + text.mid(1));
                    text = QString::fromUtf8(file.readAll()).trimmed();
                }
                arg.vt = com::VT_BSTR;
                arg.bstrVal = com::SysAllocStringLen(reinterpret_cast<const com::OLECHAR*>(text.utf16()),
                                                     static_cast<UINT>(text.size()));
            }
        }
        if (next != call.args.size())
            return Fail(call.method + u": too many arguments"_s);
        // DISPPARAMS wants the last argument first: Load's module, area, text and number go in as
        // number, text, area, module. The copies share their strings with args, which keeps
        // ownership and must outlive the call.
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        com::DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
        com::CComVariant result;
        com::EXCEPINFO excep{};
        UINT argErr = 0;
        // Both flags are passed, so the same spelling calls a method such as PredictedHeight or
        // reads a property such as ZoneTime.
        hr = object->Invoke(id, com::GUID_NULL, 0x409, com::DISPATCH_METHOD | com::DISPATCH_PROPERTYGET, &params,
                            &result, &excep, &argErr);
        if (hr == DISP_E_EXCEPTION)
        {
            // The text is copied before the three strings, which belong to the caller, are freed.
            const QString text = QString::fromUtf16(excep.bstrDescription ? excep.bstrDescription : u"");
            com::SysFreeString(excep.bstrSource);
            com::SysFreeString(excep.bstrDescription);
            com::SysFreeString(excep.bstrHelpFile);
            return Fail(call.method + u": "_s + text);
        }
        // The argument index has a meaning only for a type mismatch or an overflow, so it is left
        // out for other errors. It is the position in the reversed list, counted from zero.
        if (FAILED(hr))
            return Fail(call.method + QStringLiteral(": 0x%1").arg(quint32(hr), 8, 16, QChar(u'0')) +
                        (hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW
                             ? QStringLiteral(" (argument %1 from the end)").arg(argErr)
                             : QString()));
        // Reached only after success, so a refused call prints none of its [out] values.
        for (std::size_t p = 0; p < func->params.size(); ++p)
            if ((func->params[p].flags & com::PARAMFLAG_FOUT) && !(func->params[p].flags & com::PARAMFLAG_FRETVAL))
                Print(call.method + u'.' + func->params[p].name + u" = "_s + VariantText(outs[p]));
        if (result.vt != com::VT_EMPTY)
            Print(call.method + u" = "_s + VariantText(result));
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (FAILED(com::CoInitialize(nullptr)))
        return Fail(QStringLiteral("cannot initialise COM"));
    // The COM pointers are locals of Run and are released when it returns, on failure too. That
    // has to happen before CoUninitialize.
    const int code = Run(args);
    com::CoUninitialize();
    return code;
}
