// Loading the WebP encoder at run time: libwebp and libwebpmux give every
// function the writer calls, each from its own library; a library that is
// not there, or that lacks them, is a failure that names it, with nothing
// of it left in the table.
#include <gtest/gtest.h>

#include <string>

#include "platform/headless/webp_library.h"

namespace pomu::headless {
namespace {

TEST(WebpLibrary, TheLibrariesGiveEveryFunction) {
    WebpFunctions f;
    const Result r = WebpFunctions::load(kWebpLibraryFile, kWebpMuxLibraryFile, f);
    ASSERT_TRUE(r.ok()) << r.reason();
#define POMU_EXPECT_FOUND(name) EXPECT_NE(f.name, nullptr) << "WebP" #name;
    POMU_WEBP_FUNCTIONS(POMU_EXPECT_FOUND)
    POMU_WEBP_MUX_FUNCTIONS(POMU_EXPECT_FOUND)
#undef POMU_EXPECT_FOUND
    // The process-wide table is those libraries' too.
    ASSERT_TRUE(load_webp().ok()) << load_webp().reason();
    EXPECT_EQ(webp().PictureAlloc, f.PictureAlloc);
    EXPECT_EQ(webp().AnimEncoderAdd, f.AnimEncoderAdd);
}

TEST(WebpLibrary, EitherLibraryMissingIsAFailureNamingIt) {
    WebpFunctions f;
    Result r = WebpFunctions::load("libpomu-not-installed.so.0", kWebpMuxLibraryFile, f);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.reason().find("cannot load libpomu-not-installed.so.0: "), std::string::npos) << r.reason();
    r = WebpFunctions::load(kWebpLibraryFile, "libpomu-not-installed.so.0", f);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.reason().find("cannot load libpomu-not-installed.so.0: "), std::string::npos) << r.reason();
}

TEST(WebpLibrary, EachFunctionIsLookedForInItsOwnLibrary) {
    WebpFunctions f;
    // libwebpmux brings libwebp along, yet libwebp's functions are not
    // taken from it: given another library for libwebp, the first is missed.
    Result r = WebpFunctions::load("libc.so.6", kWebpMuxLibraryFile, f);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.reason().find("libc.so.6 has no WebPConfigInitInternal: "), std::string::npos) << r.reason();
    // What a table held before does not outlive the failure.
    ASSERT_TRUE(WebpFunctions::load(kWebpLibraryFile, kWebpMuxLibraryFile, f).ok());
    r = WebpFunctions::load(kWebpLibraryFile, "libc.so.6", f);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.reason().find("libc.so.6 has no WebPAnimEncoderAdd: "), std::string::npos) << r.reason();
#define POMU_EXPECT_CLEARED(name) EXPECT_EQ(f.name, nullptr) << "WebP" #name;
    POMU_WEBP_FUNCTIONS(POMU_EXPECT_CLEARED)
    POMU_WEBP_MUX_FUNCTIONS(POMU_EXPECT_CLEARED)
#undef POMU_EXPECT_CLEARED
}

}  // namespace
}  // namespace pomu::headless
