/*
 * Tests the path of an error from ReportError through the thread's slot to ErrorFrom or
 * TakeErrorInfo: it is read once, filtered by interface and kept apart per thread. CSupport plays
 * the server object that the client questions. Tests that report errors use the fixture for its
 * registry; those on the error object and on IssueError need none and are plain tests.
 */
#include "com/ErrorInfo.h"

#include "com/Automation.h"
#include "com/ComBSTR.h"
#include "com/ComPtr.h"

#include "registry/Registry.h"
#include "testing/TemporaryRegistry.h"

#include <gtest/gtest.h>

#include <thread>

using namespace com;
using namespace Qt::StringLiterals;

namespace
{
constexpr GUID kReportingClass = MakeGuid("{25b0988e-fa62-11d7-8b4e-00b0d0f70bcb}");
constexpr IID kFirst = MakeGuid("{25b09880-fa62-11d7-8b4e-00b0d0f70bcb}");
constexpr IID kNewest = MakeGuid("{25b09894-fa62-11d7-8b4e-00b0d0f70bcb}");

// Says it gives error information for kFirst only.
class CSupport final : public ISupportErrorInfo
{
public:
    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        *ppv = iid == IUnknown::iid || iid == ISupportErrorInfo::iid ? this : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    // The object lives on the test's stack, so the counts are constants and Release deletes
    // nothing, even when ErrorFrom's smart pointer lets go of it.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT InterfaceSupportsErrorInfo(REFIID iid) override { return iid == kFirst ? S_OK : S_FALSE; }
};

// ReportError looks the class's ProgID up: a registry of the test's own.
class ErrorInfo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running without the temporary
        // registry.
        ASSERT_TRUE(m_registry.IsValid());
    }
    zvtest::TemporaryRegistry m_registry;
};

TEST_F(ErrorInfo, ReportedErrorReachesTheClientOnce)
{
    EXPECT_EQ(
        ReportError(kReportingClass, u"Unable to load port 0001 : Missing data."_s, kFirst, E_INVALIDARG),
        E_INVALIDARG);
    CSupport object;
    const CComError e = ErrorFrom(E_INVALIDARG, &object, kFirst);
    EXPECT_EQ(e.Error(), E_INVALIDARG);
    EXPECT_EQ(e.Description(), u"Unable to load port 0001 : Missing data."_s);
    EXPECT_EQ(e.Guid(), kFirst);
    EXPECT_TRUE(e.Source().isEmpty()) << "a class without a ProgID gives no source";

    // Taken off the thread: nothing the second time.
    IErrorInfo* info = nullptr;
    // S_FALSE is the answer of an empty slot, which shows that ErrorFrom removed the object and
    // did not just read it.
    EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);
    EXPECT_EQ(info, nullptr);
}

TEST_F(ErrorInfo, ClientTakesItOnlyForInterfacesTheObjectSupports)
{
    ReportError(kReportingClass, u"text"_s, kFirst, E_INVALIDARG);
    CSupport object;
    // CSupport answers S_FALSE for kNewest, so ErrorFrom returns the bare code and does not touch
    // the slot.
    const CComError e = ErrorFrom(E_INVALIDARG, &object, kNewest);
    EXPECT_TRUE(e.Description().isEmpty());
    EXPECT_EQ(e.Guid(), GUID_NULL);
    // It is still there for a client that reads it directly.
    EXPECT_EQ(TakeErrorInfo(E_INVALIDARG).Description(), u"text"_s);
}

TEST_F(ErrorInfo, EachThreadHasItsOwn)
{
    ReportError(kReportingClass, u"here"_s, kFirst, E_FAIL);
    // Joining at once makes the second report finish before the last check, so reading "here"
    // afterwards proves that "there" went into another slot.
    std::thread(
        []
        {
            IErrorInfo* info = nullptr;
            EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);
            ReportError(kReportingClass, u"there"_s, kFirst, E_FAIL); // released when the thread ends
        })
        .join();
    EXPECT_EQ(TakeErrorInfo(E_FAIL).Description(), u"here"_s);
}

TEST(ErrorObject, ErrorObjectKeepsWhatWasSet)
{
    CComPtr<ICreateErrorInfo> create;
    ASSERT_EQ(CreateErrorInfo(&create), S_OK);
    // Sets only some fields through ICreateErrorInfo and reads them back through IErrorInfo of the
    // same object.
    create->SetSource(const_cast<LPOLESTR>(u"Zvkesp.Test"));
    create->SetHelpFile(nullptr);
    create->SetHelpContext(7);
    CComPtr<IErrorInfo> info;
    ASSERT_EQ(create.QueryInterface(&info), S_OK);
    CComBSTR source, help;
    DWORD context = 0;
    EXPECT_EQ(info->GetSource(&source), S_OK);
    EXPECT_EQ(source.ToQString(), u"Zvkesp.Test"_s);
    EXPECT_EQ(info->GetHelpFile(&help), S_OK);
    // A null help file is no error: it reads back with S_OK as a string of length 0.
    EXPECT_EQ(help.Length(), 0u);
    EXPECT_EQ(info->GetHelpContext(&context), S_OK);
    EXPECT_EQ(context, 7u);
    void* other = nullptr;
    // An interface the error object lacks must give E_NOINTERFACE.
    EXPECT_EQ(info->QueryInterface(IDispatch::iid, &other), E_NOINTERFACE);
}

TEST(ErrorObject, IssueErrorThrows)
{
    EXPECT_THROW(IssueError(E_POINTER), CComError);
    try
    {
        IssueError(E_POINTER);
    }
    catch (const CComError& e)
    {
        EXPECT_EQ(e.Error(), E_POINTER);
        // The exact comparison also shows that the message carries no trailing line break.
        EXPECT_EQ(e.ErrorMessage(), u"Invalid pointer"_s);
    }
}
} // namespace
