// The option store: defaults, partial stores, round trips, bad texts and a
// failing write, through the recording fake's settings store.
#include <gtest/gtest.h>

#include "fake_platform.h"
#include "state/report_text.h"
#include "options/options.h"

namespace pomu {
namespace {

using testing::FakePlatform;

// Seeds one option straight into the fake's map under the same three-part key the store uses, so
// the set-up leaves no entry in p.calls and a list of calls checked afterwards holds only what the
// tested function did.
void put(FakePlatform& p, const std::string& key, const std::string& text) {
    p.store[{"pomuSaver", "Option", key}] = text;
}

TEST(LoadOptions, EmptyStoreGivesTheDefaultsAndWritesNothing) {
    FakePlatform p;
    Options o;
    load_options(o, p);
    EXPECT_EQ(o.bear_count, 10);
    EXPECT_EQ(o.mouse_mode, 0);
    EXPECT_EQ(o.tick_interval, 20);
    EXPECT_EQ(o.falls_enabled, 0);
    EXPECT_EQ(o.kage_mode, 1);
    EXPECT_EQ(o.fall_rarity, 50);
    EXPECT_TRUE(p.store.empty());
    // A missing key is a normal state: it takes its default silently, whereas text that is present
    // but unreadable must produce a report.
    EXPECT_TRUE(p.reports.empty());
    // Comparing the whole list fixes the order of the reads, allows one read per key, and would
    // also expose a stray write.
    EXPECT_EQ(p.calls, (std::vector<std::string>{"read_setting number of pomu", "read_setting mouse mode",
                                                 "read_setting pomu speed", "read_setting pomu djf",
                                                 "read_setting kage mode", "read_setting pomu kro"}));
}

TEST(LoadOptions, PartialStoreMixesStoredValuesAndDefaults) {
    FakePlatform p;
    put(p, "number of pomu", "15");
    put(p, "kage mode", "3");
    Options o;
    load_options(o, p);
    EXPECT_EQ(o.bear_count, 15);
    EXPECT_EQ(o.kage_mode, 3);
    EXPECT_EQ(o.tick_interval, 20);
    EXPECT_EQ(o.fall_rarity, 50);
}

TEST(LoadOptions, UnreadableTextFallsBackToTheDefaultAndIsReportedOnce) {
    struct Case {
        const char* name;
        const char* text;
    };
    // The last case passes the limit only through rounding: 32767.5 is a tie, goes to the even
    // neighbour 32768, and that no longer fits in 16 bits.
    const Case cases[] = {{"letters", "abc"}, {"empty", ""},        {"above 16 bits", "32768"},
                          {"below", "-32769"}, {"trailing junk", "12x"}, {"two points", "1.2.3"},
                          {"rounds out of range", "32767.5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fake for each case keeps the report count below down to this one text.
        FakePlatform p;
        put(p, "pomu speed", c.text);
        Options o;
        load_options(o, p);
        EXPECT_EQ(o.tick_interval, 20);
        EXPECT_EQ(o.bear_count, 10);  // the other options are read as usual
        ASSERT_EQ(p.reports.size(), 1u);
        EXPECT_NE(p.reports[0].find("\"pomu speed\""), std::string::npos);
        // These texts are short and printable, so the report must quote them unaltered; the empty
        // one shows up as a bare pair of quotes.
        EXPECT_NE(p.reports[0].find(std::string("\"") + c.text + "\""), std::string::npos);
        EXPECT_EQ((p.store[{"pomuSaver", "Option", "pomu speed"}]), c.text);  // left untouched
    }
}

TEST(LoadOptions, AReportQuotesAShortPrintableExcerptOfTheStoredText) {
    FakePlatform p;
    // 505 characters in all: an escape byte, "[2J", 500 digits and a newline, so one value tests
    // both replacement and cutting.
    const std::string stored = "\x1b[2J" + std::string(500, '9') + "\n";
    put(p, "kage mode", stored);
    Options o;
    load_options(o, p);
    EXPECT_EQ(o.kage_mode, 1);
    ASSERT_EQ(p.reports.size(), 1u);
    const std::string& line = p.reports[0];
    EXPECT_EQ(line.find('\x1b'), std::string::npos) << "no escape sequence reaches the report";
    // Only the escape byte becomes a question mark; the printable "[2J" after it stays.
    EXPECT_NE(line.find("\"?[2J999"), std::string::npos);
    EXPECT_NE(line.find("...\""), std::string::npos) << "a cut is marked";
    EXPECT_LT(line.size(), 200u);
    EXPECT_EQ((p.store[{"pomuSaver", "Option", "kage mode"}]), stored);
}

TEST(ReportExcerpt, CutsAtACharacterBoundary) {
    // 59 ASCII characters, then a three-byte character across the limit of 60.
    const std::string text = std::string(59, 'a') + "\xe3\x81\x8f" + "tail";
    // Cutting at 60 bytes would keep one byte of the three-byte character and leave broken UTF-8,
    // so the whole character goes and 59 letters remain. The dots are added after the cut.
    EXPECT_EQ(report_excerpt(text), std::string(59, 'a') + "...");
    EXPECT_EQ(report_excerpt("short"), "short");
}

TEST(LoadOptions, BearCountAboveFifteenIsUsedAsFifteenOtherValuesPassUnchanged) {
    FakePlatform p;
    put(p, "number of pomu", "40");
    put(p, "mouse mode", "2");
    put(p, "kage mode", "7");
    put(p, "pomu kro", "-3");
    Options o;
    load_options(o, p);
    // The limit applies to the loaded value alone: 40 becomes 15 in the options, while the stored
    // text checked below stays 40. The other three pass through even when negative or far from
    // their defaults.
    EXPECT_EQ(o.bear_count, 15);
    EXPECT_EQ(o.mouse_mode, 2);
    EXPECT_EQ(o.kage_mode, 7);
    EXPECT_EQ(o.fall_rarity, -3);
    EXPECT_EQ((p.store[{"pomuSaver", "Option", "number of pomu"}]), "40");
}

TEST(OptionText, Conversions) {
    struct Case {
        const char* text;
        std::optional<std::int16_t> value;
    };
    // Fractions round to the nearest integer and ties go to the even one: 2.5 gives 2, 3.5 gives
    // 4, and -32768.5 gives -32768, which still fits. Leading zeros stay decimal, and a blank is
    // accepted around the number but not inside it.
    const Case cases[] = {
        {"0", 0},          {"15", 15},         {"-1", -1},        {"32767", 32767}, {"-32768", -32768},
        {"007", 7},        {" 10", 10},        {"10 ", 10},       {"+5", 5},        {"2.5", 2},
        {"3.5", 4},        {"-2.5", -2},       {"2.51", 3},       {"2.4999", 2},    {"0.5", 0},
        {".5", 0},         {"1.", 1},          {"-32768.5", -32768}, {"32768", std::nullopt},
        {"-", std::nullopt}, {".", std::nullopt}, {"1e3", std::nullopt}, {"0x10", std::nullopt},
        {"1 0", std::nullopt}, {"99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Comparing optionals keeps a rejected text apart from a valid zero.
        EXPECT_EQ(option_from_text(c.text), c.value);
    }
}

TEST(OptionText, EveryValueRoundTrips) {
    // The counter is an int because a 16-bit one could never exceed 32767 and the loop would not
    // end.
    for (int v = -32768; v <= 32767; ++v) {
        std::string text = option_to_text(static_cast<std::int16_t>(v));
        ASSERT_EQ(option_from_text(text), static_cast<std::int16_t>(v)) << text;
    }
    EXPECT_EQ(option_to_text(15), "15");
    EXPECT_EQ(option_to_text(-7), "-7");
}

TEST(StoreOptions, WritesAllSixKeysInOrderAsPlainDecimalText) {
    FakePlatform p;
    // The initialisers are positional: bear_count, mouse_mode, tick_interval, falls_enabled,
    // kage_mode, fall_rarity. Reordering the fields would change what this test stores.
    Options o{15, 1, 200, 1, 0, 70};
    EXPECT_TRUE(store_options(o, p));
    EXPECT_EQ(p.calls, (std::vector<std::string>{"write_setting number of pomu=15", "write_setting mouse mode=1",
                                                 "write_setting pomu speed=200", "write_setting pomu djf=1",
                                                 "write_setting kage mode=0", "write_setting pomu kro=70"}));
    // Loading adds its reads to p.calls, so this follows the check of the writes. The three values
    // compared differ from the defaults 10, 20 and 50, so a silent fallback would fail here.
    Options back;
    load_options(back, p);
    EXPECT_EQ(back.bear_count, 15);
    EXPECT_EQ(back.tick_interval, 200);
    EXPECT_EQ(back.fall_rarity, 70);
}

TEST(StoreOptions, AFailingWriteIsReportedAndEarlierWritesStay) {
    FakePlatform p;
    // This key is third in the write order, which leaves two writes before the failure and three
    // after it.
    p.fail_write_key = "pomu speed";
    Options o{12, 1, 30, 0, 2, 40};
    EXPECT_FALSE(store_options(o, p));
    EXPECT_EQ((p.store[{"pomuSaver", "Option", "number of pomu"}]), "12");
    EXPECT_EQ((p.store[{"pomuSaver", "Option", "mouse mode"}]), "1");
    // Storing stops at the first failure and undoes nothing. count is used because operator[]
    // would insert the missing key.
    EXPECT_EQ(p.store.count({"pomuSaver", "Option", "pomu djf"}), 0u);
    ASSERT_EQ(p.reports.size(), 1u);
    EXPECT_NE(p.reports[0].find("\"pomu speed\""), std::string::npos);
    EXPECT_NE(p.reports[0].find("Access is denied."), std::string::npos);
}

}  // namespace
}  // namespace pomu
