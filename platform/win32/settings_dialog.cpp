// The settings dialog on Win32: creates the window and its controls from the
// portable control table, turns messages into calls of the frmSet model and
// shows the model's state back on the controls. The rules (steps, ranges,
// what OK stores) are the model's; this file only translates. Knows nothing
// of Form1 or of the other services of the platform.
#include "platform/win32/settings_dialog.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "app/main.h"
#include "assets/pictures.h"
#include "options/settings_dialog.h"
#include "platform/win32/resource.h"

namespace pomu::win32 {

namespace {

// Keeps one dialog window whose state sits in a heap-allocated SettingsWindow, which dialog_proc
// reaches through GWLP_USERDATA and control_proc through its subclass data. User input becomes a
// call into the model, and after_event then has sync copy whatever changed back to the controls.
// Closing takes two steps: when the model is no longer loaded, after_event posts kCloseMessage,
// and dialog_proc destroys the window on receiving it, which also posts the quit message.
// SettingsDialog::open builds all this in a fixed order, since icons and brushes must exist before
// the window classes, and containers before the controls inside them.
constexpr wchar_t kDialogClass[] = L"pomuSaverSettings";
constexpr wchar_t kPictureClass[] = L"pomuSaverSettingsPicture";
constexpr UINT_PTR kTimer1Id = 1;
constexpr UINT kCloseMessage = WM_APP + 1;  // the model has unloaded: destroy the window
// Together with the address of control_proc this identifies the subclass, so adding and removing
// it must use the same number.
constexpr UINT_PTR kSubclassId = 1;

// A Pixel has red in bits 16 to 23, while a COLORREF has red in its lowest byte, so the outer two
// bytes change places: 0x112233 becomes 0x332211.
COLORREF colorref(Pixel p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

int control_id(SetControl c) { return kSettingsControlIdBase + static_cast<int>(c); }

}  // namespace

// The model is borrowed and must outlive the window, because even WM_DESTROY asks it whether the
// store failed. Fonts, brushes and, with own_icons set, the icons belong to this struct.
struct SettingsWindow {
    frmSet* model = nullptr;
    HWND hwnd = nullptr;
    // Indexed by the SetControl value. An entry is null where the control could not be created,
    // and all are null again after WM_NCDESTROY.
    std::array<HWND, kSetControlCount> controls{};
    std::vector<HFONT> fonts;
    // One brush per colour, kept until the end: Windows goes on using a brush returned from a
    // WM_CTLCOLOR message after the handler has returned.
    std::map<Pixel, HBRUSH> brushes;
    HICON icon_big = nullptr;
    HICON icon_small = nullptr;
    bool own_icons = false;
    double dpi_x = 96;
    double dpi_y = 96;
    std::wstring face;
    // Set when kCloseMessage is posted, so that further events before it arrives do not post it
    // again.
    bool closing = false;
    HWND focus = nullptr;  // the control that had the focus when the dialog was deactivated

    // What was last put on a control. sync compares the model with this rather than asking the
    // control.
    struct Shown {
        std::int16_t value = 0;
        bool enabled = true;
        bool visible = true;
        std::string caption;
    };
    std::array<Shown, kSetControlCount> shown{};

    // The window goes first because it still uses the fonts, brushes and icons. Its last messages
    // run inside DestroyWindow, while the members they read are still alive. If the window was
    // closed earlier, WM_NCDESTROY has already set hwnd to null and this step is skipped.
    ~SettingsWindow() {
        if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
        for (HFONT f : fonts) DeleteObject(f);
        for (auto& [colour, brush] : brushes) DeleteObject(brush);
        if (own_icons) {
            if (icon_big) DestroyIcon(icon_big);
            if (icon_small) DestroyIcon(icon_small);
        }
    }

    // The cache keeps ownership, so callers must not delete the brush they get.
    HBRUSH brush(Pixel colour) {
        auto it = brushes.find(colour);
        if (it != brushes.end()) return it->second;
        HBRUSH b = CreateSolidBrush(colorref(colour));
        brushes[colour] = b;
        return b;
    }

    // Finds a control by its handle, not by its id. The dialog's own window is not in the array
    // and gives nothing.
    std::optional<SetControl> control_of(HWND w) const {
        for (std::size_t i = 0; i < controls.size(); ++i)
            if (controls[i] == w) return static_cast<SetControl>(i);
        return std::nullopt;
    }
    HWND window_of(SetControl c) const { return controls[static_cast<std::size_t>(c)]; }

    // Shows the model's state on the controls; only what changed, unless
    // `force`.
    void sync(bool force = false) {
        // Touching only what differs avoids needless repaints on each event and timer tick. The
        // forced pass in open is needed because the defaults in Shown need not match the controls
        // as they were created.
        for (const ControlSpec& spec : settings_controls()) {
            std::size_t i = static_cast<std::size_t>(spec.id);
            HWND w = controls[i];
            Shown& s = shown[i];
            bool on = model->enabled(spec.id);
            if (force || on != s.enabled) {
                EnableWindow(w, on);
                s.enabled = on;
            }
            const std::string& caption = model->caption(spec.id);
            // Only labels follow the model's caption while the dialog runs; other captions are set
            // once, at creation, from the table.
            if (spec.kind == ControlKind::label && (force || caption != s.caption)) {
                SetWindowTextW(w, widen(caption).c_str());
                s.caption = caption;
            }
            std::int16_t v = model->value(spec.id);
            if (force || v != s.value) {
                // The same 16-bit value serves as check state and as scroll position; for other
                // kinds it is just remembered.
                if (spec.kind == ControlKind::check || spec.kind == ControlKind::option)
                    SendMessageW(w, BM_SETCHECK, v ? BST_CHECKED : BST_UNCHECKED, 0);
                if (spec.kind == ControlKind::hscroll) SetScrollPos(w, SB_CTL, v, TRUE);
                s.value = v;
            }
            bool visible = model->visible(spec.id);
            if (force || visible != s.visible) {
                // SW_SHOWNA shows the control without activating it, so a control that appears
                // does not disturb what the user is doing.
                ShowWindow(w, visible ? SW_SHOWNA : SW_HIDE);
                s.visible = visible;
            }
        }
    }

    // After every call into the model: show its state, and once it has
    // unloaded itself, let the window go (after the current message).
    void after_event() {
        sync();
        // The message is posted because the caller may still be inside a procedure of the window
        // or of one of its controls; destroying them here would pull them away under it.
        if (!model->loaded() && !closing) {
            closing = true;
            PostMessageW(hwnd, kCloseMessage, 0, 0);
        }
    }

    // A null handle stands for the form itself: control_of gives nothing for it and the model
    // picks the starting place. Where the model names no next control, the focus stays put.
    void move_focus(HWND from, bool backwards) {
        std::optional<SetControl> next = model->next_focus(control_of(from), backwards);
        if (next) SetFocus(window_of(*next));
    }

    // Moving to another option also selects it, so the new button takes the focus and then gets a
    // click in the model. after_event is needed because that click may change other controls too.
    void move_option(SetControl from, bool backwards) {
        std::optional<SetControl> next = model->next_option(from, backwards);
        if (!next) return;
        SetFocus(window_of(*next));
        model->click(*next);
        after_event();
    }
};

// The deleter of the unique_ptr made in open; the delete stands here, where SettingsWindow is a
// complete type.
void destroy_settings(SettingsWindow* w) { delete w; }

namespace {

// Null until WM_NCCREATE has stored the pointer; a top-level window gets WM_GETMINMAXINFO before
// that, so callers must check.
SettingsWindow* window_data(HWND hwnd) {
    return reinterpret_cast<SettingsWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

// --- fonts ----------------------------------------------------------------------

int CALLBACK face_found(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    // Returning 0 ends the enumeration, as one match answers the question.
    return 0;
}

// The callback runs only if the system lists a font of this name, so found stays false for a
// missing face. A name longer than 31 characters is cut to fit LF_FACESIZE.
bool face_installed(HDC dc, const std::wstring& face, BYTE charset) {
    LOGFONTW lf{};
    lf.lfCharSet = charset;
    lstrcpynW(lf.lfFaceName, face.c_str(), LF_FACESIZE);
    bool found = false;
    EnumFontFamiliesExW(dc, &lf, face_found, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

int CALLBACK first_japanese_face(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM out) {
    // Returning 1 moves on to the next font and 0 stops, so the string receives the first usable
    // face and stays empty if there is none.
    auto* face = reinterpret_cast<std::wstring*>(out);
    // Vertical faces (a leading '@') and bitmap faces are no use here.
    if (lf->lfFaceName[0] == L'@' || !(type & TRUETYPE_FONTTYPE)) return 1;
    *face = lf->lfFaceName;
    return 0;
}

// The dialog's face where it is installed; else a Japanese-capable face that
// is, so the captions never turn into boxes.
std::wstring resolve_face() {
    // Tries the wanted face, then the list from left to right, then whatever TrueType face claims
    // the Shift-JIS character set. If all of these fail, the wanted name is kept and GDI
    // substitutes a font of its own choice.
    std::wstring wanted = widen(kDialogFontFace);
    HDC dc = GetDC(nullptr);
    std::wstring face = wanted;
    if (!face_installed(dc, wanted, DEFAULT_CHARSET)) {
        // Proportional faces first: the layout was made for one whose kana
        // and full-width letters are narrower than a full em.
        static const wchar_t* const kJapaneseFaces[] = {
            L"MS PGothic", L"Meiryo UI",    L"Meiryo",      L"Yu Gothic UI",     L"MS UI Gothic",
            L"IPAPGothic", L"VL PGothic",   L"TakaoPGothic", L"MS Gothic",       L"IPAGothic",
            L"Noto Sans CJK JP", L"Noto Sans JP", L"Droid Sans Japanese",
        };
        bool found = false;
        for (const wchar_t* f : kJapaneseFaces)
            if (face_installed(dc, f, DEFAULT_CHARSET)) {
                face = f;
                found = true;
                break;
            }
        if (!found) {
            // An empty face name with a character set makes the system list the faces that support
            // that set.
            LOGFONTW lf{};
            lf.lfCharSet = SHIFTJIS_CHARSET;
            std::wstring any;
            EnumFontFamiliesExW(dc, &lf, first_japanese_face, reinterpret_cast<LPARAM>(&any), 0);
            if (!any.empty()) face = any;
        }
    }
    ReleaseDC(nullptr, dc);
    return face;
}

HFONT make_font(SettingsWindow& w, const FontSpec& spec) {
    LOGFONTW lf{};
    // A negative height asks for the size of the characters without the internal leading. A point
    // is 1/72 inch, so 9 points give -12 at 96 dpi and -15 at 120 dpi.
    lf.lfHeight = -static_cast<LONG>(std::lround(spec.size_pt * w.dpi_y / 72.0));
    lf.lfWeight = spec.bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = spec.italic ? TRUE : FALSE;
    lf.lfCharSet = static_cast<BYTE>(kShiftJisCharset);
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    lstrcpynW(lf.lfFaceName, w.face.c_str(), LF_FACESIZE);
    HFONT f = CreateFontIndirectW(&lf);
    // WM_SETFONT does not hand the font over to the control, so it is recorded here for the
    // destructor. A null return leaves the control with the system font.
    if (f) w.fonts.push_back(f);
    return f;
}

// --- the window icon -------------------------------------------------------------

// The icon built from the program's own picture, where the resource is missing.
HICON icon_from_picture(int size) {
    const assets::Picture& pic = assets::window_icon();
    BITMAPV5HEADER bi{};
    bi.bV5Size = sizeof(bi);
    bi.bV5Width = pic.width;
    // A negative height makes the rows run from top to bottom, so that y * width + x below
    // addresses the same pixel as in the picture.
    bi.bV5Height = -pic.height;
    bi.bV5Planes = 1;
    bi.bV5BitCount = 32;
    bi.bV5Compression = BI_RGB;
    void* bits = nullptr;
    HDC dc = GetDC(nullptr);
    HBITMAP colour = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, dc);
    if (!colour) return nullptr;
    auto* px = static_cast<std::uint32_t*>(bits);
    // Rows of a one-bit bitmap are padded to 16 bits: a width of 17 needs (17 + 15) / 16 * 2 = 4
    // bytes.
    std::vector<std::uint8_t> mask(static_cast<std::size_t>((pic.width + 15) / 16 * 2) * pic.height, 0);
    const std::size_t stride = static_cast<std::size_t>((pic.width + 15) / 16 * 2);
    for (std::int32_t y = 0; y < pic.height; ++y)
        for (std::int32_t x = 0; x < pic.width; ++x) {
            bool clear = pic.transparent_at(x, y);
            // Windows ANDs the mask with the screen and XORs the colour onto it. A clear pixel
            // therefore needs a mask bit of 1 and a colour of 0, or it would tint what lies
            // behind.
            px[y * pic.width + x] = clear ? 0 : pic.pixel_at(x, y);
            // The leftmost pixel is the highest bit of its byte: x = 10 sets 0x80 >> 2 = 0x20 in
            // byte 1.
            if (clear) mask[y * stride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    HBITMAP mono = CreateBitmap(pic.width, pic.height, 1, 1, mask.data());
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = colour;
    info.hbmMask = mono;
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so these are deleted whether or not an icon was
    // made.
    DeleteObject(colour);
    DeleteObject(mono);
    // The icon is built at the picture's own size and scaled afterwards; if scaling fails, the
    // unscaled one is returned.
    if (icon && size != pic.width) {
        HICON scaled = static_cast<HICON>(CopyImage(icon, IMAGE_ICON, size, size, 0));
        if (scaled) {
            DestroyIcon(icon);
            icon = scaled;
        }
    }
    return icon;
}

void load_icons(SettingsWindow& w, HINSTANCE instance) {
    int big = GetSystemMetrics(SM_CXICON);
    int small = GetSystemMetrics(SM_CXSMICON);
    w.icon_big = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_POMUSAVER), IMAGE_ICON, big, big, 0));
    w.icon_small =
        static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_POMUSAVER), IMAGE_ICON, small, small, 0));
    // If either size is missing, both are replaced, so the two icons come from the same source.
    if (!w.icon_big || !w.icon_small) {
        if (w.icon_big) DestroyIcon(w.icon_big);
        if (w.icon_small) DestroyIcon(w.icon_small);
        w.icon_big = icon_from_picture(big);
        w.icon_small = icon_from_picture(small);
    }
    // Icons loaded without LR_SHARED are the dialog's to destroy, as are
    // the ones made from the picture.
    w.own_icons = true;
}

// --- the two picture boxes -------------------------------------------------------

// A picture box: the picture at its own pixel size in the top left corner,
// the rest in the system window colour.
LRESULT CALLBACK picture_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Reporting the background as erased avoids flicker; WM_PAINT fills the whole client area
    // anyway.
    if (msg == WM_ERASEBKGND) return 1;
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        // BeginPaint also validates the update region; without it Windows would keep sending
        // WM_PAINT.
        HDC dc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW));
        // open stores this pointer after creating the box. Until then it is null and just the
        // background is painted.
        auto* pic = reinterpret_cast<const assets::Picture*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (pic) {
            std::vector<std::uint32_t> px(static_cast<std::size_t>(pic->width) * pic->height);
            for (std::int32_t y = 0; y < pic->height; ++y)
                for (std::int32_t x = 0; x < pic->width; ++x) px[y * pic->width + x] = pic->pixel_at(x, y);
            BITMAPINFO bi{};
            bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
            bi.bmiHeader.biWidth = pic->width;
            bi.bmiHeader.biHeight = -pic->height;
            bi.bmiHeader.biPlanes = 1;
            bi.bmiHeader.biBitCount = 32;
            bi.bmiHeader.biCompression = BI_RGB;
            SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(pic->width), static_cast<DWORD>(pic->height), 0, 0, 0,
                              static_cast<UINT>(pic->height), px.data(), &bi, DIB_RGB_COLORS);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// --- messages --------------------------------------------------------------------

// Text and back colours of a control, from the table. Where the table gives
// none the text is the system's button text and the back is the form's
// light grey, so that frames and labels read as one surface with the form.
LRESULT control_colours(SettingsWindow& w, HWND control, HDC dc) {
    // The text background and the returned brush must have the same colour, or the caption would
    // stand in a box of another shade. A control without table colours keeps the defaults set
    // here.
    std::optional<SetControl> c = w.control_of(control);
    Pixel back = kSettingsBackColour;
    COLORREF text = GetSysColor(COLOR_BTNTEXT);
    if (c) {
        const ControlSpec& spec = control_spec(*c);
        if (spec.text_role == ColourRole::given) text = colorref(spec.text_colour);
        if (spec.back_role == ColourRole::given) back = spec.back_colour;
    }
    SetTextColor(dc, text);
    SetBkColor(dc, colorref(back));
    return reinterpret_cast<LRESULT>(w.brush(back));
}

void cancel(SettingsWindow& w) {
    // This only asks the model to close. The window goes away if after_event then finds the model
    // unloaded.
    w.model->close_from_system();
    w.after_event();
}

// When known comes back false, as for SB_ENDSCROLL, the returned action is a mere filler and must
// not be used.
ScrollAction scroll_action(WORD code, bool& known) {
    known = true;
    switch (code) {
        case SB_LINELEFT: return ScrollAction::line_left;
        case SB_LINERIGHT: return ScrollAction::line_right;
        case SB_PAGELEFT: return ScrollAction::page_left;
        case SB_PAGERIGHT: return ScrollAction::page_right;
        case SB_LEFT: return ScrollAction::to_min;
        case SB_RIGHT: return ScrollAction::to_max;
        case SB_THUMBTRACK: return ScrollAction::thumb_track;
        case SB_THUMBPOSITION: return ScrollAction::thumb_release;
        default: known = false; return ScrollAction::thumb_track;
    }
}

// Every control: Tab and Shift+Tab walk the tab order, Escape and Alt+F4
// close like CANCEL, Enter presses a focused button, arrows move between
// option buttons. Frames also pass their controls' notifications on to the
// dialog, and paint their inside in their own colour.
LRESULT CALLBACK control_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
    auto* w = reinterpret_cast<SettingsWindow*>(data);
    std::optional<SetControl> c = w->control_of(hwnd);
    // A window not found in the table counts as a label, so it gets no button, option or frame
    // treatment.
    ControlKind kind = c ? control_spec(*c).kind : ControlKind::label;
    switch (msg) {
        case WM_KEYDOWN:
            if (wp == VK_TAB) {
                // GetKeyState sets the top bit while a key is down, which makes the result
                // negative.
                w->move_focus(hwnd, GetKeyState(VK_SHIFT) < 0);
                return 0;
            }
            if (wp == VK_ESCAPE) {
                cancel(*w);
                return 0;
            }
            // Enter on other kinds of control falls through to the control's own procedure.
            if (wp == VK_RETURN && kind == ControlKind::button && c) {
                w->model->click(*c);
                w->after_event();
                return 0;
            }
            if (kind == ControlKind::option && c &&
                (wp == VK_UP || wp == VK_DOWN || wp == VK_LEFT || wp == VK_RIGHT)) {
                w->move_option(*c, wp == VK_UP || wp == VK_LEFT);
                return 0;
            }
            break;
        case WM_CHAR:
            // Tab, Escape and Enter also arrive as characters after their WM_KEYDOWN; they are
            // dropped here, as the key itself was already dealt with above.
            if (wp == L'\t' || wp == 0x1B || wp == L'\r') return 0;
            break;
        case WM_SYSKEYDOWN:
            if (wp == VK_F4) {
                cancel(*w);
                return 0;
            }
            break;
        case WM_GETDLGCODE:
            // Claims all keys, so that a dialog manager would leave Tab, Enter and the arrows to
            // the handling above. The control's own flags are kept.
            return DLGC_WANTALLKEYS | DefSubclassProc(hwnd, msg, wp, lp);
        case WM_COMMAND:
        case WM_HSCROLL:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORSCROLLBAR:
            // A control inside a frame notifies the frame, its parent. Passing wp and lp on
            // unchanged lets dialog_proc see the real control's handle, just as for controls
            // placed directly on the form.
            if (kind == ControlKind::frame) return SendMessageW(w->hwnd, msg, wp, lp);
            break;
        case WM_ERASEBKGND:
            if (kind == ControlKind::frame) {
                RECT rc;
                GetClientRect(hwnd, &rc);
                FillRect(reinterpret_cast<HDC>(wp), &rc, w->brush(kSettingsBackColour));
                return 1;
            }
            break;
        case WM_NCDESTROY:
            // The subclass must be taken off before the window is gone; the message still goes on
            // to the control's own procedure below.
            RemoveWindowSubclass(hwnd, control_proc, kSubclassId);
            break;
        default:
            break;
    }
    return DefSubclassProc(hwnd, msg, wp, lp);
}

LRESULT CALLBACK dialog_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
        // lpCreateParams is the SettingsWindow that open gave to CreateWindowExW. Storing it here
        // makes it available to the later creation messages, although w->hwnd is set only after
        // that call returns.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
    SettingsWindow* w = window_data(hwnd);
    if (!w || !w->model) return DefWindowProcW(hwnd, msg, wp, lp);
    switch (msg) {
        case WM_COMMAND:
            if (HIWORD(wp) == BN_CLICKED) {
                std::optional<SetControl> c = w->control_of(reinterpret_cast<HWND>(lp));
                if (c) {
                    // The button has not changed its own mark at this point; the model decides,
                    // and after_event shows the outcome.
                    w->model->click(*c);
                    w->after_event();
                }
                return 0;
            }
            break;
        case WM_HSCROLL: {
            std::optional<SetControl> c = w->control_of(reinterpret_cast<HWND>(lp));
            bool known = false;
            ScrollAction action = scroll_action(LOWORD(wp), known);
            if (c && known) {
                // The high word holds a position only for the two thumb codes. It is cast to a
                // signed 16-bit number so that a negative position survives.
                w->model->scroll(*c, action, static_cast<std::int16_t>(HIWORD(wp)));
                // The control may have moved its thumb itself; show the value.
                if (action != ScrollAction::thumb_track)
                    SetScrollPos(w->window_of(*c), SB_CTL, w->model->value(*c), TRUE);
                w->after_event();
            }
            return 0;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
            // wp is the device context to colour and lp the control, including those whose message
            // was passed on by a frame.
            return control_colours(*w, reinterpret_cast<HWND>(lp), reinterpret_cast<HDC>(wp));
        case WM_TIMER:
            if (wp == kTimer1Id) {
                w->model->Timer1_Timer();
                w->after_event();
                return 0;
            }
            break;
        case WM_KEYDOWN:
            // Keys reach the dialog itself only while no control has the focus; otherwise
            // control_proc gets them.
            if (wp == VK_ESCAPE) {
                cancel(*w);
                return 0;
            }
            if (wp == VK_TAB) {
                w->move_focus(nullptr, GetKeyState(VK_SHIFT) < 0);
                return 0;
            }
            break;
        case WM_ACTIVATE:
            if (LOWORD(wp) == WA_INACTIVE) {
                // The focus is remembered only if it is on a control of this dialog, so that it
                // can be given back on the next activation.
                HWND f = GetFocus();
                if (f && IsChild(hwnd, f)) w->focus = f;
            } else if (w->focus && IsWindow(w->focus) && IsWindowEnabled(w->focus)) {
                // Returning without DefWindowProcW matters: on activation it would move the focus
                // to the dialog window itself.
                SetFocus(w->focus);
                return 0;
            }
            break;
        case WM_SYSCOMMAND:
            // Windows uses the low four bits of this value internally, so they are masked off:
            // 0xF063 still counts as SC_CLOSE, 0xF060.
            if ((wp & 0xFFF0) == SC_CLOSE) {
                cancel(*w);
                return 0;
            }
            break;
        case WM_CLOSE:
            cancel(*w);
            return 0;
        case WM_ENDSESSION:
            // wp is zero when the session is not ending after all, and then the dialog stays open.
            if (wp) cancel(*w);
            return 0;
        case kCloseMessage:
            // WM_DESTROY and WM_NCDESTROY are both handled before this call returns.
            DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY:
            KillTimer(hwnd, kTimer1Id);
            // No window of the program remains: the message loop ends, with
            // 1 when the options could not be stored.
            PostQuitMessage(w->model->store_failed() ? 1 : 0);
            return 0;
        case WM_NCDESTROY:
            // The struct lives on after its window. Clearing the handles keeps the destructor from
            // destroying the window again.
            w->hwnd = nullptr;
            w->controls.fill(nullptr);
            break;
        default:
            break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// The layout was made for a face whose kana and full-width letters are
// narrow; where the installed face is wider, a label, check box or option
// button grows to the right until its caption fits on one line, rather than
// losing the end of it.
void fit_text(HWND control, const ControlSpec& spec) {
    bool boxed = spec.kind == ControlKind::check || spec.kind == ControlKind::option;
    // A centred label is left alone, because growing to the right would shift the middle of its
    // text.
    if (!(spec.kind == ControlKind::label && !spec.centred) && !boxed) return;
    if (spec.caption.empty()) return;
    std::wstring text = widen(spec.caption);
    HDC dc = GetDC(control);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    // The text must be measured in the control's own font, not the device context's default; the
    // old font is put back before the context is released.
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    RECT need{0, 0, 0, 0};
    // DT_CALCRECT draws nothing and only fills in the rectangle. DT_NOPREFIX measures an ampersand
    // as a character.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &need, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    if (old) SelectObject(dc, old);
    ReleaseDC(control, dc);
    int width = need.right - need.left + 2;
    // Room for the mark and its borders. A text of 80 pixels gives 82; with a 15-pixel mark and
    // 2-pixel edges the button needs 82 + 15 + 4 + 2 = 103.
    if (boxed) width += GetSystemMetrics(SM_CXMENUCHECK) + GetSystemMetrics(SM_CXEDGE) * 2 + 2;
    RECT now;
    GetClientRect(control, &now);
    // A control only grows, and keeps its height and its left edge.
    if (width > now.right)
        SetWindowPos(control, nullptr, 0, 0, width, now.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void register_classes(HINSTANCE instance, HBRUSH form_brush, HICON icon, HICON small_icon) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // Registering a class name twice in a module fails, so each class is looked up first.
    if (!GetClassInfoExW(instance, kDialogClass, &wc)) {
        wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = dialog_proc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = form_brush;
        wc.hIcon = icon;
        wc.hIconSm = small_icon;
        wc.lpszClassName = kDialogClass;
        RegisterClassExW(&wc);
    }
    if (!GetClassInfoExW(instance, kPictureClass, &wc)) {
        // The lookup of the dialog class may have filled wc, so it is cleared lest those values
        // leak into the picture class. No background brush is set, as picture_proc paints the
        // whole box.
        wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = picture_proc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kPictureClass;
        RegisterClassExW(&wc);
    }
}

// The arguments of CreateWindowExW that depend on the kind of control.
struct Made {
    const wchar_t* window_class;
    DWORD style;
    DWORD ex_style;
};

Made control_class(const ControlSpec& spec) {
    const DWORD child = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    switch (spec.kind) {
        // WS_CLIPCHILDREN keeps the frame from painting over the controls inside it when it erases
        // its background.
        case ControlKind::frame: return {L"BUTTON", child | WS_CLIPCHILDREN | BS_GROUPBOX, WS_EX_CONTROLPARENT};
        case ControlKind::hscroll: return {L"SCROLLBAR", child | WS_TABSTOP | SBS_HORZ, 0};
        case ControlKind::label:
            return {L"STATIC", child | SS_NOPREFIX | (spec.centred ? SS_CENTER : SS_LEFT), 0};
        // Check boxes and option buttons use the styles that are not automatic: a click only sends
        // a notification, and sync sets the mark from the model's value.
        case ControlKind::check: return {L"BUTTON", child | WS_TABSTOP | BS_CHECKBOX, 0};
        case ControlKind::option: return {L"BUTTON", child | WS_TABSTOP | BS_RADIOBUTTON, 0};
        case ControlKind::button: return {L"BUTTON", child | WS_TABSTOP | BS_PUSHBUTTON, 0};
        case ControlKind::picture: return {kPictureClass, child, 0};
    }
    return {L"STATIC", child, 0};
}

}  // namespace

// Everything is built in a local unique_ptr and moved to settings_ near the end, so a failure to
// create the window frees what was made so far. A single control that cannot be created is skipped
// and does not fail the call.
Result SettingsDialog::open(frmSet& dialog) {
    if (settings_) return {};  // opened at most once per process
    // Real pixels per inch, so the twips of the layout hold at any setting.
    SetProcessDPIAware();
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);

    auto w = std::unique_ptr<SettingsWindow, void (*)(SettingsWindow*)>(new SettingsWindow, &destroy_settings);
    w->model = &dialog;
    HDC screen = GetDC(nullptr);
    // Read after the process has become dpi-aware, since an unaware process would be told 96
    // whatever the real setting.
    w->dpi_x = GetDeviceCaps(screen, LOGPIXELSX);
    w->dpi_y = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    w->face = resolve_face();

    // The icons and the background brush come before register_classes, which stores their handles
    // in the window class.
    load_icons(*w, instance());
    if (!w->icon_big || !w->icon_small) report("the window icon could not be made.");
    register_classes(instance(), w->brush(kSettingsBackColour), w->icon_big, w->icon_small);

    // Fixed single border with a caption; no system menu (so no close
    // button), no minimise or maximise button.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN;
    const DWORD ex_style = WS_EX_CONTROLPARENT | WS_EX_APPWINDOW;
    RECT outer{0, 0, twips_to_pixels(kSettingsClientWidthTwips, w->dpi_x),
               twips_to_pixels(kSettingsClientHeightTwips, w->dpi_y)};
    // Turns the wanted client area into the full window rectangle. Its left and top become
    // negative, so the sizes below are taken as differences.
    AdjustWindowRectEx(&outer, style, FALSE, ex_style);
    const int outer_w = outer.right - outer.left;
    const int outer_h = outer.bottom - outer.top;
    // An inch is 1440 twips, so a pixel is 15 twips at 96 dpi and 12 at 120. place_on_screen is
    // given twips throughout: a screen 1920 pixels wide at 96 dpi counts as 28800.
    const double tpp_x = 1440.0 / w->dpi_x;
    const double tpp_y = 1440.0 / w->dpi_y;
    TwipsPoint at = dialog.place_on_screen(GetSystemMetrics(SM_CXSCREEN) * tpp_x,
                                           GetSystemMetrics(SM_CYSCREEN) * tpp_y, outer_w * tpp_x, outer_h * tpp_y);

    std::wstring caption = widen(kSettingsCaption);
    // The style lacks WS_VISIBLE, so the window stays hidden until its controls are in place.
    HWND hwnd = CreateWindowExW(ex_style, kDialogClass, caption.c_str(), style, twips_to_pixels(at.left, w->dpi_x),
                                twips_to_pixels(at.top, w->dpi_y), outer_w, outer_h, nullptr, nullptr, instance(),
                                w.get());
    // The error code is read before w is destroyed, so the cleanup cannot overwrite it.
    if (!hwnd) return system_failure(GetLastError());
    w->hwnd = hwnd;
    SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(w->icon_big));
    SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(w->icon_small));

    using SetWindowThemeFn = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);
    // Looked up at run time; if it is not found, the theme step below is left out.
    auto set_window_theme = system_function<SetWindowThemeFn>(L"uxtheme.dll", "SetWindowTheme");
    // Containers come before their controls in the table.
    for (const ControlSpec& spec : settings_controls()) {
        Made made = control_class(spec);
        // Positions are relative to the parent, so a control in a container is placed from that
        // container's corner.
        HWND parent = spec.container ? w->window_of(*spec.container) : hwnd;
        // A label starts empty and receives the model's caption in the forced sync; scroll bars
        // and pictures have no text to show.
        std::wstring text = spec.kind == ControlKind::label || spec.kind == ControlKind::hscroll ||
                                    spec.kind == ControlKind::picture
                                ? std::wstring()
                                : widen(spec.caption);
        HWND c = CreateWindowExW(made.ex_style, made.window_class, text.c_str(), made.style,
                                 twips_to_pixels(spec.left, w->dpi_x), twips_to_pixels(spec.top, w->dpi_y),
                                 twips_to_pixels(spec.width, w->dpi_x), twips_to_pixels(spec.height, w->dpi_y),
                                 parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(control_id(spec.id))), instance(),
                                 nullptr);
        w->controls[static_cast<std::size_t>(spec.id)] = c;
        if (!c) continue;
        if (spec.font.named) {
            HFONT f = make_font(*w, spec.font);
            SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(f), FALSE);
        }
        // Visual styles draw check boxes, option buttons and frame titles in
        // the theme's colours; these keep the classic look, which honours
        // the table's text colours.
        if (spec.kind == ControlKind::check || spec.kind == ControlKind::option || spec.kind == ControlKind::frame)
            if (set_window_theme) set_window_theme(c, L"", L"");
        // Must follow WM_SETFONT, because fit_text measures with the font the control has at that
        // moment.
        fit_text(c, spec);
        if (spec.kind == ControlKind::hscroll) {
            SCROLLINFO si{};
            si.cbSize = sizeof(si);
            si.fMask = SIF_RANGE | SIF_POS | SIF_PAGE;
            si.nMin = spec.range.min;
            si.nMax = spec.range.max;
            // With a page size of 0 the thumb can reach nMax. A page of 10 on a range of 0 to 100
            // would stop it at 100 - (10 - 1) = 91.
            si.nPage = 0;
            si.nPos = spec.design_value;
            SetScrollInfo(c, SB_CTL, &si, FALSE);
        }
        if (spec.kind == ControlKind::picture) {
            const assets::Picture& pic =
                spec.id == SetControl::Picture1 ? assets::dialog_picture1() : assets::dialog_picture2();
            // Only the address is stored, so the picture must live as long as the box.
            SetWindowLongPtrW(c, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&pic));
        }
        // The raw pointer stays valid after the move into settings_, which moves ownership and not
        // the object.
        SetWindowSubclass(c, control_proc, kSubclassId, reinterpret_cast<DWORD_PTR>(w.get()));
    }
    // Raises each listed control above its siblings without moving, resizing or activating it.
    for (const InFront& layer : kInFront)
        SetWindowPos(w->window_of(layer.front), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    settings_ = std::move(w);
    SettingsWindow& sw = *settings_;
    // Runs before the window is shown, so the user does not see the empty labels.
    sw.sync(true);
    SetTimer(hwnd, kTimer1Id, kTimer1IntervalMs, nullptr);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
    SetForegroundWindow(hwnd);
    // The focus goes where Tab from the form itself would take it: the
    // first place of the tab order that can take it.
    if (const std::optional<SetControl> first = sw.model->next_focus(std::nullopt, false))
        SetFocus(sw.window_of(*first));
    // The dialog is still open here. No message loop runs in this function, so the window reacts
    // only once the caller's loop delivers messages.
    return {};
}

}  // namespace pomu::win32
