// libpng reports errors by longjmp. The function that calls setjmp
// (readGuarded) therefore owns no C++ object and changes no local of its own
// after setjmp: everything it fills lives in the caller's Decode record, and
// the libpng structures are released by the caller's guard, so a longjmp
// skips no destructor and reads no indeterminate local.
#include "Platform/ZT_PngDecoder.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <csetjmp>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZT_Platform {

namespace {

struct Decode {
    const uint8_t* data;
    size_t size;
    size_t position;
    PngStatus status;
    char message[200];
    PngImage* image;
    std::vector<png_bytep> rows;
};

void fail(Decode* d, PngStatus status, const char* message) {
    d->status = status;
    std::snprintf(d->message, sizeof d->message, "%s", message);
}

void readData(png_structp png, png_bytep out, size_t length) {
    auto* d = static_cast<Decode*>(png_get_io_ptr(png));
    if (length > d->size - d->position) png_error(png, "the file ends early");
    std::memcpy(out, d->data + d->position, length);
    d->position += length;
}

void onError(png_structp png, png_const_charp message) {
    auto* d = static_cast<Decode*>(png_get_error_ptr(png));
    // A size refusal set its own status before png_error; keep it.
    if (d->status == PngStatus::ok) fail(d, PngStatus::corrupt, message);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {
    // Benign oddities (an ancillary chunk with a bad CRC, extra image data)
    // are skipped by libpng itself; the image is still good.
}

bool readGuarded(png_structp png, png_infop info, Decode* d) {
    if (setjmp(png_jmpbuf(png))) return false;

    // libpng's own default caps sides at 1,000,000; we check our tighter
    // limits ourselves below, after the header and before any allocation.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_set_read_fn(png, d, readData);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (width > static_cast<png_uint_32>(kPngMaxSide) ||
        height > static_cast<png_uint_32>(kPngMaxSide) ||
        static_cast<int64_t>(width) * height > kPngMaxPixels) {
        d->status = PngStatus::tooLarge;
        std::snprintf(d->message, sizeof d->message,
                      "%u x %u pixels is beyond the limit of %d per side and %lld in all",
                      static_cast<unsigned>(width), static_cast<unsigned>(height), kPngMaxSide,
                      static_cast<long long>(kPngMaxPixels));
        return false;
    }

    const int colourType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    if (bitDepth == 16) png_set_scale_16(png);  // round(v / 257), not v >> 8
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if ((colourType & PNG_COLOR_MASK_ALPHA) == 0) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4)
        png_error(png, "unexpected row layout after expansion");

    d->image->width = static_cast<int>(width);
    d->image->height = static_cast<int>(height);
    d->image->pixels.resize(static_cast<size_t>(width) * height * 4);
    d->rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        d->rows[y] = d->image->pixels.data() + static_cast<size_t>(y) * width * 4;
    png_read_image(png, d->rows.data());
    // Reads to IEND, so a file cut after its image data or with a broken
    // CRC in its last data chunk fails too.
    png_read_end(png, nullptr);
    return true;
}

void premultiply(PngImage& image) {
    uint8_t* p = image.pixels.data();
    const size_t n = image.pixels.size() / 4;
    for (size_t i = 0; i < n; ++i, p += 4) {
        const unsigned a = p[3];
        if (a == 255) continue;
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] * a + 127) / 255);
    }
}

struct PngGuard {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngGuard() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// libpng reads an ancillary chunk (text, profile) into a buffer of the size
// its header claims, allocated and cleared before the bytes are read: a
// 199-byte file whose text chunk claimed 16 MB cost 16 MB and 0.7 s under
// the sanitizers, a claim of 2 GB would take 2 GB. The whole file is here,
// so every chunk before IEND is held against the bytes that follow it
// first; a chunk that claims more is the file's fault, named in the
// message. (The chunk-size cap of png_set_chunk_malloc_max does not stop
// this in the libpng of Debian 12.)
bool chunksFitTheFile(const uint8_t* data, size_t size, Decode& d) {
    size_t at = 8;
    while (size - at >= 8) {
        const uint32_t length = uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 |
                                uint32_t(data[at + 2]) << 8 | data[at + 3];
        const size_t rest = size - at - 8;
        if (length > 0x7fffffffu || size_t(length) + 4 > rest) {
            char type[5] = {};
            for (int k = 0; k < 4; ++k) {
                const uint8_t c = data[at + 4 + size_t(k)];
                type[k] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? char(c) : '?';
            }
            std::snprintf(d.message, sizeof d.message,
                          "chunk %s claims %u bytes, the file has %zu after its header", type,
                          unsigned(length), rest);
            d.status = PngStatus::corrupt;
            return false;
        }
        if (std::memcmp(data + at + 4, "IEND", 4) == 0) return true;
        at += 12 + size_t(length);
    }
    return true;  // cut before IEND: libpng names where
}

}  // namespace

PngResult decodePng(const uint8_t* data, size_t size, PngImage& image) {
    image = PngImage();
    if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return {PngStatus::notPng, "no PNG signature"};

    Decode d{data, size, 0, PngStatus::ok, "", &image, {}};
    if (!chunksFitTheFile(data, size, d)) return {d.status, d.message};
    PngGuard guard;
    guard.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d, onError, onWarning);
    if (guard.png != nullptr) guard.info = png_create_info_struct(guard.png);
    if (guard.png == nullptr || guard.info == nullptr)
        return {PngStatus::corrupt, "libpng could not set up a reader"};

    if (!readGuarded(guard.png, guard.info, &d)) {
        if (d.status == PngStatus::ok) fail(&d, PngStatus::corrupt, "unknown libpng error");
        image = PngImage();
        return {d.status, d.message};
    }
    premultiply(image);
    return {};
}

PngResult decodePngFile(const std::string& path, PngImage& image) {
    image = PngImage();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {PngStatus::unreadable, std::strerror(errno)};
    struct stat st {};
    std::vector<uint8_t> bytes;
    PngResult result;
    if (::fstat(fd, &st) != 0) {
        result = {PngStatus::unreadable, std::strerror(errno)};
    } else if (!S_ISREG(st.st_mode)) {
        result = {PngStatus::unreadable, "not a regular file"};
    } else if (st.st_size > kPngMaxFileBytes) {
        result = {PngStatus::unreadable, "file larger than 128 MB"};
    } else {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        bytes.resize(done);  // a file that shrank while read decodes what was read
    }
    ::close(fd);
    if (!result.ok()) return result;
    return decodePng(bytes.data(), bytes.size(), image);
}

}  // namespace ZT_Platform
