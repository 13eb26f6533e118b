/*
 * Builds each converted exception from a hand-made source and checks the description and details
 * it reports. The inputs lean towards the edges: null pointers, exceptions without a message,
 * empty texts and messages with odd tabs. Nothing is thrown, because the conversion happens
 * entirely in the constructors. Expected texts are mostly literals, so rewording one in the
 * converters has to be matched here.
 */
#include "env/Exception.h"

#include "com/ComError.h"
#include "win/FrameworkException.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

using env::FormatException;

namespace
{
TEST(ExceptionUser, ReturnsWhatItWasGivenAndFormatsOneLine)
{
    const env::CExceptionUser e(u"Failed to load library x"_qs, u"No such file"_qs,
                                u"libs/winx/LibraryLoader.cpp"_qs, 13);
    EXPECT_EQ(e.GetDescription(), u"Failed to load library x"_qs);
    EXPECT_EQ(e.GetDetails(), u"No such file"_qs);
    EXPECT_EQ(e.GetSourceLine(), 13);
    EXPECT_EQ(FormatException(e),
              u"libs/winx/LibraryLoader.cpp(13): Failed to load library x - No such file"_qs);

    // Null details count as empty, so the line ends after the description with no dangling dash.
    const env::CExceptionUser noDetails(u"D"_qs, QString(), u"F"_qs, 7);
    EXPECT_EQ(FormatException(noDetails), u"F(7): D"_qs);
}

// Moving or renaming this source file means changing the expected path as well.
TEST(ExceptionUser, SourceFilesAreNamedFromTheCheckoutRoot)
{
    // The build maps the checkout's path away, so reports and cached objects do not depend on it.
    EXPECT_EQ(QString::fromUtf8(__FILE__), u"libs/env/Exception_test.cpp"_qs);
}

TEST(ExceptionSTL, KeepsWhatAndNamesTheType)
{
    // The bad_alloc is a temporary that is gone after this statement, so the checks below also
    // need the texts to have been copied.
    const env::CExceptionSTL e(std::bad_alloc(), u"f.cpp"_qs, 3);
    // The wording of what() is left to the library, so it is taken from a second object and not
    // spelled out.
    EXPECT_EQ(e.GetDescription(), QString::fromLatin1(std::bad_alloc().what()));
    EXPECT_EQ(e.GetDetails(), u"std::exception of type std::bad_alloc"_qs);

    // An empty what() stays empty; this converter has no substitute description, unlike the
    // framework one.
    const env::CExceptionSTL empty(std::runtime_error(""), u"f.cpp"_qs, 3);
    EXPECT_TRUE(empty.GetDescription().isEmpty());
    EXPECT_EQ(empty.GetDetails(), u"std::exception of type std::runtime_error"_qs);
}

TEST(ExceptionMFC, DetailsFollowTheKindOfException)
{
    EXPECT_EQ(env::CExceptionMFC(nullptr, u"f"_qs, 1).GetDescription(), u"A problem occurred"_qs);

    // Without a message the description falls back to the fixed words, while the details still
    // name the kind.
    const win::CUserException user;
    const env::CExceptionMFC fromUser(&user, u"f"_qs, 1);
    EXPECT_EQ(fromUser.GetDescription(), u"A problem occurred"_qs);
    EXPECT_EQ(fromUser.GetDetails(), u"Exception that indicates that a resource could not be found"_qs);

    // The message becomes the description and the number appears only in the details.
    const win::CInternetException internet(12029, u"Cannot connect"_qs);
    const env::CExceptionMFC fromInternet(&internet, u"f"_qs, 1);
    EXPECT_EQ(fromInternet.GetDescription(), u"Cannot connect"_qs);
    EXPECT_EQ(fromInternet.GetDetails(), u"Internet exception, error code 12029"_qs);

    const win::CMemoryException memory;
    EXPECT_EQ(env::CExceptionMFC(&memory, u"f"_qs, 1).GetDetails(), u"MFC Out of memory exception"_qs);
    // The general converter names just the kind of an archive exception; splitting its message is
    // left to CExceptionMFC_Archive.
    const win::CArchiveException archive(win::CArchiveException::endOfFile, u"a.dat"_qs);
    EXPECT_EQ(env::CExceptionMFC(&archive, u"f"_qs, 1).GetDetails(), u"MFC Archive exception"_qs);
}

TEST(ExceptionMFC_File, NullOrMessagelessGivesFixedTexts)
{
    const env::CExceptionMFC_File null(nullptr, u"f"_qs, 2);
    EXPECT_EQ(null.GetDescription(), u"Unable to access a file correctly"_qs);
    EXPECT_EQ(null.GetDetails(), u"Unspecified cause"_qs);

    // Only the path is looked for, which leaves the rest of the message free to change.
    const auto notFound = win::CFileException::FromOsError(ERROR_FILE_NOT_FOUND, u"/tmp/x.rgn"_qs);
    const env::CExceptionMFC_File e(&notFound, u"f"_qs, 2);
    EXPECT_TRUE(e.GetDetails().contains(u"/tmp/x.rgn"_qs)) << e.GetDetails().toStdString();
}

TEST(ExceptionMFC_Archive, SplitsTheMessageAtTheFirstTab)
{
    struct SCase
    {
        QString message;
        QString description;
        QString details;
    };
    const QString fixed = u"Unable to access an archive within a file"_qs;
    // The last case is the one to watch: with a leading tab the description becomes empty and does
    // not fall back to the fixed text, whereas empty details, as in "A\t", are replaced.
    const SCase cases[] = {
        {u"A\tB"_qs, u"A"_qs, u"B"_qs},      {u"A\tB\tC"_qs, u"A"_qs, u"B\tC"_qs},
        {u"no tab"_qs, fixed, u"no tab"_qs}, {u"A\t"_qs, u"A"_qs, u"Unspecified cause"_qs},
        {u"\tB"_qs, QString(), u"B"_qs},
    };
    for (const auto& c : cases)
    {
        // The message is passed in directly, so the split is tested apart from any wording the
        // framework would choose.
        const win::CArchiveException raised(win::CArchiveException::genericException, {}, c.message);
        const env::CExceptionMFC_Archive e(&raised, u"f"_qs, 4);
        EXPECT_EQ(e.GetDescription(), c.description) << c.message.toStdString();
        EXPECT_EQ(e.GetDetails(), c.details) << c.message.toStdString();
    }
    // With no exception there is no tab to find, so both texts are the fixed ones.
    const env::CExceptionMFC_Archive null(nullptr, u"f"_qs, 4);
    EXPECT_EQ(null.GetDescription(), fixed);
    EXPECT_EQ(null.GetDetails(), u"Unspecified cause"_qs);
}

TEST(ExceptionCOM, DetailsNameTheCodeMessageSourceAndGuid)
{
    const QString zeroGuid = u"{00000000-0000-0000-0000-000000000000}"_qs;

    // An error made from a bare code has no description or source: the fixed description steps in
    // and the Source part is missing, but the zero GUID is still printed.
    const env::CExceptionCOM fail(com::CComError(E_FAIL), u"f"_qs, 5);
    EXPECT_EQ(fail.GetDescription(), u"A problem with COM occurred"_qs);
    EXPECT_EQ(fail.GetDetails(),
              u"COM problem: HRESULT = 0x80004005 (Unspecified error), GUID = "_qs + zeroGuid);

    // The dispatch number is the distance from 0x80040200, so 0x80040205 gives #5. The base value
    // itself is not in that range, as the next case shows.
    const env::CExceptionCOM dispatch(com::CComError(static_cast<HRESULT>(0x80040205u)), u"f"_qs, 5);
    EXPECT_EQ(dispatch.GetDetails(),
              u"COM problem: HRESULT = 0x80040205 (IDispatch error #5), GUID = "_qs + zeroGuid);
    const env::CExceptionCOM unknown(com::CComError(static_cast<HRESULT>(0x80040200u)), u"f"_qs, 5);
    EXPECT_EQ(unknown.GetDetails(),
              u"COM problem: HRESULT = 0x80040200 (Unknown error 0x80040200), GUID = "_qs + zeroGuid);

    // The eight trailing bytes are printed as two groups: the first two give 0102, the other six
    // 0304050607ff. Small values keep their leading zero.
    com::GUID guid{0x12345678, 0x9abc, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 0xff}};
    // With full information the given description replaces the fixed one, while the text in
    // parentheses still comes from the code.
    const env::CExceptionCOM withInfo(
        com::CComError(E_INVALIDARG, u"Invalid data"_qs, u"Zvkesp.PortHarmonic"_qs, guid), u"f"_qs, 5);
    EXPECT_EQ(withInfo.GetDescription(), u"Invalid data"_qs);
    EXPECT_EQ(
        withInfo.GetDetails(),
        u"COM problem: HRESULT = 0x80070057 (The parameter is incorrect.), Source = Zvkesp.PortHarmonic, "
        u"GUID = {12345678-9abc-def0-0102-0304050607ff}"_qs);
}
} // namespace
