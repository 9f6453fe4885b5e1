// KWin's screenshot replies: what the reply says of the picture is read
// only as the types it must have, and checked before a byte of the picture
// is read; the bytes become the surface's pixels in either byte order.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/wayland/kwin_screenshot.h"

namespace pomu::wayland {
namespace {

// One entry of the reply's a{sv}: its key, the variant's type and value.
struct Entry {
    const char* key;
    char type;  // 's', 'u', 'i' or 'd'
    const char* text = "";
    std::uint64_t number = 0;
};

// A sealed message holding `entries` as a{sv}, ready to be read, or (not
// as a dictionary) one string. sd-bus makes messages only on a bus that
// has started: one over a socket pair, which sends nothing here.
class Reply {
public:
    Reply(const std::vector<Entry>& entries, bool as_a_dictionary = true) {
        int ends[2];
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends);
        other_end_ = ends[1];
        sd_bus_new(&bus_);
        sd_bus_set_fd(bus_, ends[0], ends[0]);
        sd_bus_start(bus_);
        sd_bus_message_new_method_call(bus_, &m_, "org.kde.KWin", "/org/kde/KWin/ScreenShot2",
                                       "org.kde.KWin.ScreenShot2", "CaptureScreen");
        if (!as_a_dictionary) {
            sd_bus_message_append(m_, "s", "raw");
        } else {
            sd_bus_message_open_container(m_, 'a', "{sv}");
            for (const Entry& e : entries) {
                sd_bus_message_open_container(m_, 'e', "sv");
                sd_bus_message_append(m_, "s", e.key);
                switch (e.type) {
                    case 's': sd_bus_message_append(m_, "v", "s", e.text); break;
                    case 'u': sd_bus_message_append(m_, "v", "u", static_cast<std::uint32_t>(e.number)); break;
                    case 'i': sd_bus_message_append(m_, "v", "i", static_cast<std::int32_t>(e.number)); break;
                    case 'd': sd_bus_message_append(m_, "v", "d", static_cast<double>(e.number)); break;
                }
                sd_bus_message_close_container(m_);
            }
            sd_bus_message_close_container(m_);
        }
        sd_bus_message_seal(m_, 1, 0);
        sd_bus_message_rewind(m_, 1);
    }
    ~Reply() {
        sd_bus_message_unref(m_);
        sd_bus_close_unref(bus_);
        close(other_end_);
    }
    sd_bus_message* get() { return m_; }

private:
    sd_bus* bus_ = nullptr;
    sd_bus_message* m_ = nullptr;
    int other_end_ = -1;
};

std::vector<Entry> raw_reply(std::uint32_t w, std::uint32_t h, std::uint32_t stride, std::uint32_t format) {
    return {{"type", 's', "raw"}, {"width", 'u', "", w}, {"height", 'u', "", h}, {"stride", 'u', "", stride},
            {"format", 'u', "", format}};
}

TEST(KWinScreenshot, TheReplyIsReadAndCheckedBeforeThePicture) {
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        bool read_ok;
        bool check_ok;
        std::size_t bytes;  // to read from the pipe, when both hold
        bool dictionary = true;
    };
    std::vector<Entry> with_more = raw_reply(4, 2, 16, 5);
    with_more.push_back({"scale", 'd', "", 1});
    with_more.push_back({"screen", 's', "Virtual-0"});
    std::vector<Entry> width_signed = raw_reply(4, 2, 16, 5);
    width_signed[1].type = 'i';
    std::vector<Entry> type_a_number = raw_reply(4, 2, 16, 5);
    type_a_number[0] = {"type", 'u', "", 1};
    std::vector<Entry> no_stride = raw_reply(4, 2, 16, 5);
    no_stride.erase(no_stride.begin() + 3);
    std::vector<Entry> png = raw_reply(4, 2, 16, 5);
    png[0].text = "png";
    const Case cases[] = {
        {"a raw picture, 4 x 2 pixels, rows of 16 bytes", raw_reply(4, 2, 16, 5), true, true, 32},
        {"rows with padding", raw_reply(4, 2, 20, 4), true, true, 40},
        {"the RGBA byte order", raw_reply(4, 2, 16, 17), true, true, 32},
        {"entries not needed are skipped", with_more, true, true, 32},
        {"a width that is not unsigned", width_signed, false, false, 0},
        {"a type that is not a text", type_a_number, false, false, 0},
        {"no stride", no_stride, true, false, 0},
        {"not raw", png, true, false, 0},
        {"a format of 24-bit pixels (RGB888)", raw_reply(4, 2, 12, 13), true, false, 0},
        {"rows shorter than the width", raw_reply(4, 2, 15, 5), true, false, 0},
        {"no pixels", raw_reply(0, 2, 16, 5), true, false, 0},
        {"wider than any output", raw_reply(20000, 1, 80000, 5), true, false, 0},
        {"more than a gigabyte", raw_reply(16384, 16384, 65536 * 2, 5), true, false, 0},
        {"not a dictionary at all", {}, false, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reply reply(c.entries, c.dictionary);
        ScreenshotFacts facts;
        const Result read = read_screenshot_reply(reply.get(), facts);
        EXPECT_EQ(read.ok(), c.read_ok) << read.reason();
        if (!read.ok()) continue;
        std::size_t bytes = 0;
        const Result checked = check_screenshot_facts(facts, bytes);
        EXPECT_EQ(checked.ok(), c.check_ok) << checked.reason();
        EXPECT_EQ(bytes, c.bytes);
    }
}

TEST(KWinScreenshot, ThePixelsInEitherByteOrder) {
    // Two rows of two pixels, rows of 12 bytes (4 bytes of padding each):
    // red, green / blue, white, alpha 0x80 on each.
    const unsigned char bgra[] = {0x00, 0x00, 0xFF, 0x80, 0x00, 0xFF, 0x00, 0x80, 9, 9, 9, 9,
                                  0xFF, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x80, 9, 9, 9, 9};
    const unsigned char rgba[] = {0xFF, 0x00, 0x00, 0x80, 0x00, 0xFF, 0x00, 0x80, 9, 9, 9, 9,
                                  0x00, 0x00, 0xFF, 0x80, 0xFF, 0xFF, 0xFF, 0x80, 9, 9, 9, 9};
    struct Case {
        const char* name;
        std::uint32_t format;
        const unsigned char* bytes;
    };
    const Case cases[] = {
        {"ARGB32 premultiplied (B, G, R, A in memory)", 6, bgra},
        {"RGB32", 4, bgra},
        {"RGBA8888 (R, G, B, A in memory)", 17, rgba},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenshotFacts facts;
        facts.type = "raw";
        facts.width = 2, facts.height = 2, facts.stride = 12, facts.format = c.format;
        facts.have_width = facts.have_height = facts.have_stride = facts.have_format = true;
        Surface picture;
        screenshot_picture(facts, c.bytes, picture);
        ASSERT_EQ(picture.width(), 2);
        ASSERT_EQ(picture.height(), 2);
        EXPECT_EQ(picture.at(0, 0), 0xFF0000u);
        EXPECT_EQ(picture.at(1, 0), 0x00FF00u);
        EXPECT_EQ(picture.at(0, 1), 0x0000FFu);
        EXPECT_EQ(picture.at(1, 1), 0xFFFFFFu);
    }
}

}  // namespace
}  // namespace pomu::wayland
