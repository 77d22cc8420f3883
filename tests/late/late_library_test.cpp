#include "platform/late/late_library.h"

#include <gtest/gtest.h>

namespace {

using Compare = int (*)(const char *, const char *);

TEST(LateLibrary, ResolvesAFunctionOfALoadedLibrary)
{
    platform::LateLibrary lib(QStringLiteral("c"), 6);
    Compare compare = nullptr;
    lib.resolve("strcmp", compare);
    ASSERT_TRUE(lib.ok()) << lib.error().toStdString();
    ASSERT_NE(compare, nullptr);
    EXPECT_EQ(compare("slot", "slot"), 0);
}

// What a transfer or an archive reports when its library is missing: the
// library's name and why, not a crash on a null function.
TEST(LateLibrary, AMissingLibraryOrFunctionSaysWhich)
{
    platform::LateLibrary missing(QStringLiteral("ovra_no_such_library"), 9);
    Compare compare = reinterpret_cast<Compare>(1);
    missing.resolve("strcmp", compare);
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(compare, nullptr);
    EXPECT_TRUE(missing.error().startsWith(QStringLiteral("Cannot load ovra_no_such_library")))
        << missing.error().toStdString();

    platform::LateLibrary lib(QStringLiteral("c"), 6);
    Compare absent = nullptr;
    lib.resolve("ovra_no_such_function", absent);
    lib.resolve("strcmp", compare); // the first missing one is the one named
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
    const platform::LateApi<CApi> good(QStringLiteral("c"), 6,
                                       [](platform::LateLibrary &lib, CApi &a) {
                                           lib.resolve("strcmp", a.compare);
                                       });
    ASSERT_NE(good.get(), nullptr);
    EXPECT_LT(good.get()->compare("day", "night"), 0);

    const platform::LateApi<CApi> failed(QStringLiteral("c"), 6,
                                         [](platform::LateLibrary &lib, CApi &a) {
                                             lib.resolve("strcmp", a.compare);
                                             lib.fail(QStringLiteral("Cannot initialise libc"));
                                         });
    EXPECT_EQ(failed.get(), nullptr);
    EXPECT_EQ(failed.error(), QStringLiteral("Cannot initialise libc"));
}

} // namespace
