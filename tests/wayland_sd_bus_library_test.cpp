// Loading sd-bus at run time: libsystemd gives every function the program
// calls; a library that is not there, or that lacks them, is a failure
// that names it, with nothing of it left in the table.
#include <gtest/gtest.h>

#include <string>

#include "platform/wayland/sd_bus_library.h"

namespace pomu::wayland {
namespace {

TEST(SdBusLibrary, LibsystemdGivesEveryFunction) {
    SdBusFunctions f;
    const Result r = SdBusFunctions::load(kSdBusLibraryFile, f);
    ASSERT_TRUE(r.ok()) << r.reason();
#define POMU_EXPECT_FOUND(name) EXPECT_NE(f.name, nullptr) << "sd_bus_" #name;
    POMU_SD_BUS_FUNCTIONS(POMU_EXPECT_FOUND)
#undef POMU_EXPECT_FOUND
    // The process-wide table is that library's too.
    ASSERT_TRUE(load_sd_bus().ok()) << load_sd_bus().reason();
    EXPECT_EQ(sdbus().open_user, f.open_user);
    EXPECT_EQ(sdbus().message_read, f.message_read);
}

TEST(SdBusLibrary, AMissingLibraryIsAFailureNamingIt) {
    SdBusFunctions f;
    const Result r = SdBusFunctions::load("libpomu-not-installed.so.0", f);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.reason().find("cannot load libpomu-not-installed.so.0: "), std::string::npos) << r.reason();
    // The loader's own words follow.
    EXPECT_NE(r.reason().find("cannot open shared object file"), std::string::npos) << r.reason();
}

TEST(SdBusLibrary, ALibraryWithoutTheFunctionsIsAFailureNamingTheFirstMissing) {
    SdBusFunctions f;
    // What a table held before does not outlive the failure.
    ASSERT_TRUE(SdBusFunctions::load(kSdBusLibraryFile, f).ok());
    const Result r = SdBusFunctions::load("libc.so.6", f);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.reason().find("libc.so.6 has no sd_bus_add_match: "), std::string::npos) << r.reason();
    EXPECT_NE(r.reason().find("undefined symbol: sd_bus_add_match"), std::string::npos) << r.reason();
#define POMU_EXPECT_CLEARED(name) EXPECT_EQ(f.name, nullptr) << "sd_bus_" #name;
    POMU_SD_BUS_FUNCTIONS(POMU_EXPECT_CLEARED)
#undef POMU_EXPECT_CLEARED
}

}  // namespace
}  // namespace pomu::wayland
