#include "platform/late/late_library.h"

#include <gtest/gtest.h>

namespace {

using Compare = int (*)(const char *, const char *);

// A library of the system's with a string comparison in it, by the name the
// layers use. On Windows that is a mingw build's lib<name>.dll: libcurl's
// curl_strequal (non-zero when equal).
#ifdef Q_OS_WIN
const QString kLibrary = QStringLiteral("curl");
constexpr int kVersion = 4;
constexpr char kCompare[] = "curl_strequal";
bool same(Compare compare, const char *a, const char *b)
{
    return compare(a, b) != 0;
}
#else
const QString kLibrary = QStringLiteral("c");
constexpr int kVersion = 6;
constexpr char kCompare[] = "strcmp";
bool same(Compare compare, const char *a, const char *b)
{
    return compare(a, b) == 0;
}
#endif

TEST(LateLibrary, ResolvesAFunctionOfALoadedLibrary)
{
    platform::LateLibrary lib(kLibrary, kVersion);
    Compare compare = nullptr;
    lib.resolve(kCompare, compare);
    ASSERT_TRUE(lib.ok()) << lib.error().toStdString();
    ASSERT_NE(compare, nullptr);
    EXPECT_TRUE(same(compare, "slot", "slot"));
    EXPECT_FALSE(same(compare, "day", "night"));
}

// What a transfer or an archive reports when its library is missing: the
// library's name and why, not a crash on a null function.
TEST(LateLibrary, AMissingLibraryOrFunctionSaysWhich)
{
    platform::LateLibrary missing(QStringLiteral("ovra_no_such_library"), 9);
    Compare compare = reinterpret_cast<Compare>(1);
    missing.resolve(kCompare, compare);
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(compare, nullptr);
    EXPECT_TRUE(missing.error().startsWith(QStringLiteral("Cannot load ovra_no_such_library")))
        << missing.error().toStdString();

    platform::LateLibrary lib(kLibrary, kVersion);
    Compare absent = nullptr;
    lib.resolve("ovra_no_such_function", absent);
    lib.resolve(kCompare, compare); // the first missing one is the one named
    EXPECT_FALSE(lib.ok());
    EXPECT_TRUE(lib.error().contains(QStringLiteral("has no function ovra_no_such_function")))
        << lib.error().toStdString();
}

struct CApi {
    Compare compare = nullptr;
};

// A set-up that fails after the functions were found leaves no functions to call.
TEST(LateLibrary, ASetUpThatFailsLeavesNoApi)
{
    const platform::LateApi<CApi> good(kLibrary, kVersion, [](platform::LateLibrary &lib, CApi &a) {
        lib.resolve(kCompare, a.compare);
    });
    ASSERT_NE(good.get(), nullptr);
    EXPECT_FALSE(same(good.get()->compare, "day", "night"));

    const platform::LateApi<CApi> failed(kLibrary, kVersion,
                                         [](platform::LateLibrary &lib, CApi &a) {
                                             lib.resolve(kCompare, a.compare);
                                             lib.fail(QStringLiteral("Cannot initialise libc"));
                                         });
    EXPECT_EQ(failed.get(), nullptr);
    EXPECT_EQ(failed.error(), QStringLiteral("Cannot initialise libc"));
}

} // namespace
