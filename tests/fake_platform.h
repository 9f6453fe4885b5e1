// A recording fake of the seam, both the host services and the toolkit on
// top of them: it answers from fields a test sets and writes one line per
// call into `calls`, so a test can assert the exact order of calls where
// order is the behaviour.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "seam/platform.h"

namespace pomu::testing {

// Thrown by end_program, so a test sees the program end where it would.
struct ProgramEnded {};

class FakePlatform : public Platform {
public:
    // --- what the fake answers -------------------------------------------------
    std::vector<std::string> existing_windows;                       // captions of top-level windows
    std::map<std::tuple<std::string, std::string, std::string>, std::string> store;  // (app, section, key) -> text
    std::string fail_write_key;                                      // this key's write fails (empty: none)
    std::uint64_t clock = 0;                                         // clock_reading() value
    bool clock_advances = false;                                     // each reading adds one
    ScreenMetrics metrics{1024 * 15.0, 768 * 15.0, 15, 15};
    std::vector<Rect32> monitors;  // monitor_rects(); empty: the system does not say
    double dpi = 96;               // primary_monitor_dpi(); 0: the scale stays as it started
    Point32 caret{0, 0};
    Point32 cursor{275, 275};
    // How many reads after a set_cursor_pos still give the place before it,
    // as where the system moves the cursor late; -1: the move never shows.
    std::int32_t cursor_late_reads = 0;
    std::optional<std::int32_t> password_result = 1;  // nothing: the platform has no password service
    std::string form1_load_failure;                   // form1_load fails with this reason (empty: it works)
    std::map<std::int32_t, Rect32> windows;  // handle -> rectangle, for get_window_rect
    Surface desktop;                         // what capture_desktop copies from
    // Called inside verify_password, to model events arriving while a prompt is open.
    std::function<void()> during_password;

    // --- what the fake saw -----------------------------------------------------------
    std::vector<std::string> calls;
    std::vector<std::string> reports;
    Surface presented;                  // what Form1's window shows: the framebuffer's pixels
    std::vector<Rect> presented_rects;  // the rectangles of the last present
    std::int32_t present_count = 0;     // presents of the framebuffer
    std::int64_t composed_pixels = 0;   // pixels taken from the pictures presented
    const FrameSource* last_picture = nullptr;  // the picture of the last present
    bool whole_next = false;            // resized since the last present
    frmSet* dialog = nullptr;
    std::optional<Rect32> clip;          // the cursor trap in force
    Form1Pointer pointer = Form1Pointer::platform_default;

    // Called with each call's line as it is made, to look at the state then.
    std::function<void(const std::string&)> on_call;

    void log(std::string line) {
        if (on_call) on_call(line);
        calls.push_back(std::move(line));
    }

    bool find_top_level_window(std::string_view caption) override {
        log("find_top_level_window " + std::string(caption));
        for (const auto& w : existing_windows)
            if (w == caption) return true;
        return false;
    }
    void process_pending_events() override { log("process_pending_events"); }
    void report(std::string_view line) override { reports.emplace_back(line); }
    void change_password(std::int32_t owner_window) override {
        log("change_password " + std::to_string(owner_window));
    }
    std::string read_setting(std::string_view application, std::string_view section,
                             std::string_view key, std::string_view default_text) override {
        log("read_setting " + std::string(key));
        auto it = store.find({std::string(application), std::string(section), std::string(key)});
        return it == store.end() ? std::string(default_text) : it->second;
    }
    Result write_setting(std::string_view application, std::string_view section, std::string_view key,
                         std::string_view text) override {
        log("write_setting " + std::string(key) + "=" + std::string(text));
        if (!fail_write_key.empty() && fail_write_key == key) return Result::failure("Access is denied.");
        store[{std::string(application), std::string(section), std::string(key)}] = std::string(text);
        return {};
    }
    std::uint64_t clock_reading() override { return clock_advances ? clock++ : clock; }
    void wait_ms(std::int32_t ms) override { log("wait_ms " + std::to_string(ms)); }
    ScreenMetrics screen_metrics() override {
        log("screen_metrics");
        return metrics;
    }
    std::vector<Rect32> monitor_rects() override {
        log("monitor_rects");
        return monitors;
    }
    double primary_monitor_dpi() override {
        log("primary_monitor_dpi");
        return dpi;
    }
    void clip_cursor(const Rect32* rect) override {
        if (rect) {
            clip = *rect;
            log("clip_cursor " + std::to_string(rect->left) + "," + std::to_string(rect->top) + "," +
                std::to_string(rect->right) + "," + std::to_string(rect->bottom));
        } else {
            clip.reset();
            log("clip_cursor null");
        }
    }
    void set_cursor_pos(std::int32_t x, std::int32_t y) override {
        cursor_before_move_ = cursor;
        late_reads_left_ = cursor_late_reads;
        cursor = {x, y};
        log("set_cursor_pos " + std::to_string(x) + "," + std::to_string(y));
    }
    void get_caret_pos(Point32& point) override {
        point = caret;
        log("get_caret_pos");
    }
    void get_cursor_pos(Point32& point) override {
        point = late_reads_left_ != 0 ? cursor_before_move_ : cursor;
        if (late_reads_left_ > 0) --late_reads_left_;
        log("get_cursor_pos");
    }
    Result form1_load() override {
        log("form1_load");
        if (!form1_load_failure.empty()) return Result::failure(form1_load_failure);
        return {};
    }
    void form1_move(double left, double top, double width, double height) override {
        log("form1_move " + num(left) + "," + num(top) + "," + num(width) + "," + num(height));
    }
    void form1_show() override { log("form1_show"); }
    void form1_hide() override { log("form1_hide"); }
    void form1_focus_picfocus() override { log("form1_focus_picfocus"); }
    void form1_set_pointer(Form1Pointer p) override {
        pointer = p;
        log(p == Form1Pointer::custom_invisible ? "form1_set_pointer custom" : "form1_set_pointer default");
    }
    void form1_set_timer_interval(std::int32_t interval_ms) override {
        log("form1_set_timer_interval " + std::to_string(interval_ms));
    }
    void form1_set_topmost() override { log("form1_set_topmost"); }
    void form1_take_foreground() override { log("form1_take_foreground"); }
    // `presented` is the framebuffer: what the window shows. A present
    // takes from the picture only what it names (all of it after a resize),
    // as a host does.
    void framebuffer_resize(std::int32_t width, std::int32_t height) override {
        log("framebuffer_resize " + std::to_string(width) + "," + std::to_string(height));
        presented.resize(width, height);
        whole_next = true;
    }
    void framebuffer_present(const FrameSource& picture, std::span<const Rect> changed) override {
        log("framebuffer_present");
        if (presented.width() != picture.width() || presented.height() != picture.height()) {
            presented.resize(picture.width(), picture.height());
            whole_next = true;
        }
        const Rect whole = bounds(presented);
        auto take = [&](const Rect& r0) {
            const Rect r = intersect(r0, whole);
            if (r.empty()) return;
            picture.compose(r, presented.row(r.y) + r.x, presented.width());
            composed_pixels += static_cast<std::int64_t>(r.w) * r.h;
        };
        if (whole_next)
            take(whole);
        else
            for (const Rect& r : changed) take(r);
        whole_next = false;
        presented_rects.assign(changed.begin(), changed.end());
        last_picture = &picture;
        ++present_count;
    }
    void form1_add_child_style() override { log("form1_add_child_style"); }
    void form1_set_parent(std::int32_t host_window) override {
        log("form1_set_parent " + std::to_string(host_window));
    }
    void capture_desktop(Surface& dst, std::int32_t src_x, std::int32_t src_y) override {
        log("capture_desktop " + std::to_string(src_x) + "," + std::to_string(src_y));
        for (std::int32_t y = 0; y < dst.height() && y + src_y < desktop.height(); ++y)
            for (std::int32_t x = 0; x < dst.width() && x + src_x < desktop.width(); ++x)
                if (x + src_x >= 0 && y + src_y >= 0) dst.at(x, y) = desktop.at(x + src_x, y + src_y);
    }
    bool get_window_rect(std::int32_t window, Rect32& rect) override {
        log("get_window_rect " + std::to_string(window));
        auto it = windows.find(window);
        if (it == windows.end()) return false;
        rect = it->second;
        return true;
    }
    std::optional<std::int32_t> verify_password() override {
        log("verify_password");
        if (during_password) during_password();
        return password_result;
    }
    // Nothing of the program may run after it: the fake throws, so a test
    // sees the program end where it would.
    void end_program() override {
        log("end_program");
        throw ProgramEnded{};
    }
    void open_settings_dialog(frmSet& d) override {
        dialog = &d;
        log("open_settings_dialog");
    }

    // The calls whose line starts with `prefix`, in order.
    std::vector<std::string> calls_starting(std::string_view prefix) const {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }

private:
    Point32 cursor_before_move_;
    std::int32_t late_reads_left_ = 0;

    static std::string num(double v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    }
};

}  // namespace pomu::testing
