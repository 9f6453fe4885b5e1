// Shared libraries loaded at run time: a function found is the library's
// own and can be called; a library or a function that is not there is a
// failure naming it, in the loader's words.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/posix/shared_library.h"

namespace pomu::posix {
namespace {

TEST(SharedLibrary, AFunctionFoundIsCalled) {
    SharedLibrary libc;
    const Result opened = SharedLibrary::open("libc.so.6", libc);
    ASSERT_TRUE(opened.ok()) << opened.reason();
    decltype(&std::strlen) length = nullptr;
    const Result found = libc.find("strlen", length);
    ASSERT_TRUE(found.ok()) << found.reason();
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("teddy"), 5u);
}

TEST(SharedLibrary, AMissingLibraryIsAFailureNamingIt) {
    SharedLibrary library;
    const Result r = SharedLibrary::open("libpomu-not-installed.so.0", library);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.reason().find("cannot load libpomu-not-installed.so.0: "), std::string::npos) << r.reason();
    EXPECT_NE(r.reason().find("cannot open shared object file"), std::string::npos) << r.reason();
    // Nothing is found in a library that did not load, not even what the
    // program has from elsewhere.
    decltype(&std::strlen) length = nullptr;
    EXPECT_FALSE(library.find("strlen", length).ok());
}

TEST(SharedLibrary, AMissingFunctionIsAFailureNamingIt) {
    SharedLibrary libc;
    ASSERT_TRUE(SharedLibrary::open("libc.so.6", libc).ok());
    int (*function)() = nullptr;
    const Result r = libc.find("pomu_no_such_function", function);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.reason().find("libc.so.6 has no pomu_no_such_function: "), std::string::npos) << r.reason();
    EXPECT_NE(r.reason().find("undefined symbol: pomu_no_such_function"), std::string::npos) << r.reason();
}

}  // namespace
}  // namespace pomu::posix
