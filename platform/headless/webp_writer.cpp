// The recorder's animated WebP: frames handed to WebPAnimEncoder with their
// times in milliseconds, the assembled file written at the close. The
// libraries are loaded at the first open (webp_library.h).
#include "platform/headless/webp_writer.h"

#include <string>

#include "platform/headless/webp_library.h"

namespace pomu::headless {

struct WebpWriter::Impl {
    posix::OutputFile* out = nullptr;
    WebPAnimEncoder* encoder = nullptr;
    WebPConfig config{};
    WebPPicture picture{};
    bool picture_ready = false;
    bool failed = false;
    std::string error;

    ~Impl() {
        if (picture_ready) webp().PictureFree(&picture);
        if (encoder) webp().AnimEncoderDelete(encoder);
    }
    void fail(const std::string& why) {
        if (failed) return;
        failed = true;
        const char* detail = encoder ? webp().AnimEncoderGetError(encoder) : nullptr;
        error = detail && *detail ? why + ": " + detail : why;
    }
};

WebpWriter::WebpWriter() : impl_(std::make_unique<Impl>()) {}
WebpWriter::~WebpWriter() = default;

bool WebpWriter::failed() const { return impl_->failed; }

Result WebpWriter::open(posix::OutputFile& out, const AnimationSettings& settings) {
    Impl& s = *impl_;
    s.out = &out;
    if (Result r = load_webp(); !r) return r;
    const WebpFunctions& w = webp();
    // What WebPAnimEncoderOptionsInit, WebPConfigInit and WebPPictureInit
    // do, through the table: each says whether the library takes the
    // headers' version.
    WebPAnimEncoderOptions options;
    if (!w.AnimEncoderOptionsInitInternal(&options, WEBP_MUX_ABI_VERSION) ||
        !w.ConfigInitInternal(&s.config, WEBP_PRESET_DEFAULT, 75.f, WEBP_ENCODER_ABI_VERSION) ||
        !w.PictureInitInternal(&s.picture, WEBP_ENCODER_ABI_VERSION))
        return Result::failure("the WebP library is not the one the program was built with");
    options.anim_params.loop_count = 0;  // for ever
    options.anim_params.bgcolor = 0xFF000000u;  // black, opaque
    options.allow_mixed = 0;
    options.verbose = 0;
    if (settings.quality) {
        s.config.lossless = 0;
        s.config.quality = static_cast<float>(*settings.quality);
    } else {
        // Lossless: the quality is how hard it tries.
        s.config.lossless = 1;
        s.config.quality = 75;
    }
    s.config.method = 4;
    // A lossless recording of few colours (over black, or a plain desktop)
    // comes out a third smaller when the encoder tries every way of writing
    // each frame, for twice the time; over a picture of many colours that
    // gains nothing and takes several times as long.
    options.minimize_size = !settings.quality && settings.colours_complete && settings.colours.size() <= 256;
    s.config.thread_level = 0;  // one thread: the same input gives the same file
    if (!w.ValidateConfig(&s.config)) return Result::failure("the WebP settings are not valid");
    s.encoder = w.AnimEncoderNewInternal(settings.width, settings.height, &options, WEBP_MUX_ABI_VERSION);
    if (!s.encoder) return Result::failure("out of memory for the WebP encoder");
    s.picture.use_argb = 1;
    s.picture.width = settings.width;
    s.picture.height = settings.height;
    if (!w.PictureAlloc(&s.picture)) return Result::failure("out of memory for a WebP frame");
    s.picture_ready = true;
    return {};
}

void WebpWriter::frame(const Surface& picture, std::span<const Rect>, std::int64_t start_us) {
    Impl& s = *impl_;
    if (s.failed || picture.width() != s.picture.width || picture.height() != s.picture.height) return;
    // The encoder takes ARGB, opaque; it compares each frame with the last
    // itself, so the changed parts are not needed.
    for (std::int32_t y = 0; y < picture.height(); ++y) {
        const Pixel* src = picture.row(y);
        std::uint32_t* dst = s.picture.argb + static_cast<std::ptrdiff_t>(y) * s.picture.argb_stride;
        for (std::int32_t x = 0; x < picture.width(); ++x) dst[x] = 0xFF000000u | src[x];
    }
    if (!webp().AnimEncoderAdd(s.encoder, &s.picture, static_cast<int>(clock_steps(start_us, 1000)), &s.config))
        s.fail("cannot encode a WebP frame");
}

Result WebpWriter::close(std::int64_t end_us) {
    Impl& s = *impl_;
    const WebpFunctions& w = webp();
    WebPData data;
    WebPDataInit(&data);
    if (!s.failed && !w.AnimEncoderAdd(s.encoder, nullptr, static_cast<int>(clock_steps(end_us, 1000)), nullptr))
        s.fail("cannot end the WebP");
    if (!s.failed && !w.AnimEncoderAssemble(s.encoder, &data)) s.fail("cannot assemble the WebP");
    if (!s.failed) {
        if (const Result r = s.out->write(data.bytes, data.size); !r) s.fail(r.reason());
    }
    w.Free(const_cast<std::uint8_t*>(data.bytes));  // what WebPDataClear does
    if (s.failed) return Result::failure(s.error);
    return {};
}

}  // namespace pomu::headless
