// The preview's still picture in each kage_mode: the background, the trail
// of silhouettes and the bear, with sheets whose figures are a 10-column
// strip (columns 10 to 19 of every cell), so each element's place shows.
#include <gtest/gtest.h>

#include "preview/preview_picture.h"
#include "scene_test_support.h"

namespace pomu {
namespace {

using testing::FakePlatform;

struct PreviewCase {
    const char* name;
    std::int16_t kage_mode;
    const char* capture;       // the capture call, "" for none
    int desktop_column;        // desktop column shown at picture column 0, -1 for a black picture
    int black_first, black_last;  // picture columns of the silhouettes in rows 15 to 99 (first > last: none)
    bool bear;
};

TEST(ScenePreviewPicture, FourModesAndAModeOutside) {
    const PreviewCase cases[] = {
        {"mode 0: black, the bear", 0, "", -1, 1, 0, true},
        {"mode 1: the desktop from column 0, the bear", 1, "capture_desktop 0,0", 0, 1, 0, true},
        {"mode 2: one silhouette at -15, cut by the left edge", 2, "capture_desktop 0,0", 0, 0, 4, true},
        {"mode 3: the desktop from column 170, seven silhouettes up to the bear", 3, "capture_desktop 170,0", 170, 0,
         44, true},
        {"mode 4: nothing", 4, "", -1, 1, 0, false},
        {"mode -1: nothing", -1, "", -1, 1, 0, false},
    };
    for (const PreviewCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        testing::strip_sheets(scene, 10, 19);
        FakePlatform p;
        p.desktop = testing::patterned(600, 200);
        scene.scr_bkg = testing::patterned(50, 50, 9);  // whatever it held before
        compose_preview(scene, c.kage_mode, 200, 120, p);

        const auto captures = p.calls_starting("capture_desktop");
        if (*c.capture) {
            ASSERT_EQ(captures.size(), 1u);
            EXPECT_EQ(captures[0], c.capture);
        } else {
            EXPECT_TRUE(captures.empty());
        }
        Surface want(200, 120);
        for (std::int32_t y = 0; y < 120; ++y)
            for (std::int32_t x = 0; x < 200; ++x) {
                Pixel px = c.desktop_column < 0 ? kBlack : p.desktop.at(x + c.desktop_column, y);
                const bool band = y >= 15 && y <= 99;
                if (band && x >= c.black_first && x <= c.black_last) px = kBlack;
                // The bear: frame 2 at (35, 15), its strip at columns 45 to 54.
                if (c.bear && band && x >= 45 && x <= 54) px = testing::frame_colour(2);
                want.at(x, y) = px;
            }
        EXPECT_EQ(testing::first_difference(scene.scr_bkg, want), "");
    }
}

TEST(ScenePreviewPicture, SmallPicturesCutTheBearOff) {
    for (auto [w, h] : {std::pair{104, 99}, std::pair{40, 20}, std::pair{0, 0}}) {
        SCOPED_TRACE(::testing::Message() << w << "x" << h);
        Scene scene;
        testing::solid_sheets(scene);
        FakePlatform p;
        p.desktop = testing::patterned(300, 200);
        compose_preview(scene, 3, w, h, p);
        EXPECT_EQ(scene.scr_bkg.width(), w);
        EXPECT_EQ(scene.scr_bkg.height(), h);
        if (w > 35 && h > 15) {
            EXPECT_EQ(scene.scr_bkg.at(w - 1, h - 1), testing::frame_colour(2));
        }
    }
}

}  // namespace
}  // namespace pomu
