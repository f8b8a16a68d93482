/* chromakit.h: the public interface of the chromakit picture conversion library.
 * Plain C99, usable unchanged from C and C++. Every name exported by the shared
 * library is declared here and nowhere else.
 *
 * Threading contract: a conversion only reads tables, so any number of conversions
 * may run at once on different threads. The settings live in conversion contexts
 * (CkContext, below); the process-wide settings entries (SetColorAdjustments,
 * SetPalette, SetRgbToYuvChromaMode, SetSharpness) edit the default context, which
 * every converter entry function and the frame entries read. A setter rewrites its
 * context's tables without locks: do not call it while a conversion or filter that
 * reads that context runs on another thread. Contexts share no writable state, so
 * conversions through different contexts never interfere, whatever their settings
 * and whenever they change. Two calls of the same plane filter must not overlap.
 *
 * Results of converter entry functions: 0 when the picture was converted, -1 when
 * the geometry was rejected (nothing was read or written). */
#ifndef CHROMAKIT_H_
#define CHROMAKIT_H_

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define CK_CALL __stdcall
#else
#define CK_CALL
#endif

/* CK_API marks the exported entry points (callee-removes convention on 32-bit
 * Windows); CK_ENTRY marks the converter entry functions, which keep the default
 * caller-removes convention. Everything declared here has default visibility (the
 * pragma below), whatever the visibility the library is compiled with. */
#define CK_API CK_CALL
#define CK_ENTRY

#ifdef __cplusplus
extern "C" {
#endif
#if defined(__GNUC__) || defined(__clang__)
#pragma GCC visibility push(default)
#endif

/* A surface and a rectangle inside it. */
typedef struct SurfaceWindow {
    void*   base;    /* pixel memory; with a negative pitch, its lowest address */
    int32_t width;   /* surface width in pixels */
    int32_t height;  /* surface height in rows */
    int32_t pitch;   /* signed byte distance from a row to the row below */
    int32_t x, y;    /* rectangle origin */
    int32_t dx, dy;  /* rectangle size */
} SurfaceWindow;

/* A planar YUV 4:2:0 picture held as three separate planes, always top-down. */
typedef struct PlanarSource {
    const uint8_t* luma;
    const uint8_t* u;       /* first chroma plane: always U (Cb) */
    const uint8_t* v;
    int32_t width, height;  /* of the luma plane */
    int32_t luma_pitch, u_pitch, v_pitch;
    int32_t x, y, dx, dy;   /* rectangle, in luma samples */
} PlanarSource;

typedef int32_t ColorFormatId;
typedef void (*ConverterFn)(void);   /* generic; cast by source kind */
typedef int32_t (*WindowConverterFn)(SurfaceWindow dst, SurfaceWindow src);
typedef int32_t (*PlanarConverterFn)(SurfaceWindow dst, PlanarSource src);
typedef int32_t (*ConverterCallback)(void* context, ColorFormatId target, ConverterFn converter);

#define CK_S_OK   ((int32_t)0)
#define CK_E_FAIL ((int32_t)0x80004005)

/* Public color-format identifiers. A registry ConverterFn is a PlanarConverterFn
 * when the source is COLOR_FORMAT_PLANES and a WindowConverterFn otherwise. */
#define COLOR_FORMAT_RGB32      0   /* 32-bit 0x00RRGGBB */
#define COLOR_FORMAT_BGR32      1   /* 32-bit 0x00BBGGRR */
#define COLOR_FORMAT_RGB24      2   /* bytes B G R */
#define COLOR_FORMAT_RGB565     3   /* 16-bit 5-6-5 */
#define COLOR_FORMAT_RGB555     4   /* 16-bit 5-5-5, bit 15 zero */
#define COLOR_FORMAT_RGB8       5   /* palette index */
#define COLOR_FORMAT_I420       6   /* planar 4:2:0 in one buffer, U first */
#define COLOR_FORMAT_YV12       7   /* planar 4:2:0 in one buffer, V first */
#define COLOR_FORMAT_YUY2       8   /* packed 4:2:2 Y0 U Y1 V */
#define COLOR_FORMAT_UYVY       9   /* packed 4:2:2 U Y0 V Y1 */
#define COLOR_FORMAT_NV12       10  /* luma plane, then interleaved U V plane */
#define COLOR_FORMAT_PADDED_UV  11  /* planar 4:2:0, padded chroma rows */
#define COLOR_FORMAT_PLANES     12  /* three separate planes (PlanarSource) */
#define COLOR_FORMAT_RGB32_BE   13  /* bytes spare R G B */
#define COLOR_FORMAT_END        14  /* ends every list; never a format */
#define COLOR_FORMAT_RGB24_BE   15  /* bytes R G B */
#define COLOR_FORMAT_RGBA32     16  /* bytes B G R A */
#define COLOR_FORMAT_YUVA420    17  /* I420 followed by a full-size alpha plane */
#define COLOR_FORMAT_NV21       18  /* luma plane, then interleaved V U plane */
#define COLOR_FORMAT_P010       19  /* 16-bit samples, value in the high 10 bits; luma, then U V */
#define COLOR_FORMAT_I010       20  /* three 16-bit planes, value in the low 10 bits, U first */
#define COLOR_FORMAT_AR30       21  /* 32-bit 2-10-10-10: alpha 3, R G B, B in the low bits */

/* ---- Settings ------------------------------------------------------------- */

/* S_OK (0) when value is non-zero, E_FAIL (0x80004005) when it is 0. */
int32_t CK_API CheckNonZero(int32_t value);

/* Brightness, contrast, saturation and hue, each in [-1, 1] with 0 neutral (values
 * outside clamp). A change smaller than 1/1024 in every setting is ignored. Read by
 * every conversion out of YUV (to RGB and to YUV). */
void CK_API SetColorAdjustments(float brightness, float contrast, float saturation, float hue);
/* The settings of the last effective SetColorAdjustments, as passed in. Writes
 * nothing unless all four pointers are non-null. */
void CK_API GetColorAdjustments(float* brightness, float* contrast, float* saturation, float* hue);

/* How RGB-to-YUV conversions form chroma: 0, 1 or 2 (see the conversions).
 * Returns the previous mode. */
int32_t CK_API SetRgbToYuvChromaMode(int32_t mode);

/* Palette words are 0x00BBGGRR (byte 0 red, 1 green, 2 blue, 3 flags, ignored).
 * AddColorCube appends a uniform color cube (6, 5 or 4 levels a channel, as many as
 * the free slots allow) to a list of count entries with room for 256, skipping
 * colors already in the list; returns the new count. With count outside 0..256 or a
 * null list it returns count and changes nothing. */
int32_t CK_API AddColorCube(int32_t count, uint32_t* entries);
/* Until the first SetPalette, 8-bit surfaces use a built-in palette: slots 0..239 a
 * 6 x 8 x 5 cube (red, green, blue levels, red outermost, blue fastest; levels evenly
 * spread over 0..255), slots 240..255 greys 0, 17, ..., 255.
 * Installs the palette of 8-bit surfaces: colors[i] occupies slot slots[i]. Rebuilds
 * the inverse color map (about a million distance evaluations for 256 colors).
 * Returns count; with count below 1 or null arrays no table changes. Do not call
 * while a conversion from or to 8-bit pixels runs. */
int32_t CK_API SetPalette(int32_t count, const uint32_t* colors, const uint32_t* slots);

/* The instruction-set level whose kernels conversions use, chosen once when the
 * library is loaded: "plain", "sse2", "sse4.1", "avx2" or "avx512". Every level
 * gives the same bytes; only the speed differs. */
const char* CK_API GetKernelLevel(void);

/* ---- YUV to RGB ------------------------------------------------------------ */

/* A rectangle of a planar YUV 4:2:0 picture (studio range) into a rectangle of an
 * RGB surface, each axis stretched or shrunk independently (each output pixel shows a
 * source pixel or the average of two neighbours), with the colour adjustments
 * applied. The 16-bit outputs are dithered, the 8-bit output goes through the
 * palette's inverse colour map.
 *
 * The destination base and pitch and the source luma base and pitch must be
 * multiples of 4; sizes positive, rectangles inside their surfaces, planar pitches
 * positive, no pointer null. Otherwise the result is -1 and nothing is read or
 * written. A negative destination pitch marks a bottom-up surface whose base is its
 * lowest address. Both chroma planes are stepped with the U pitch.
 *
 * planes_to_*: three separate planes. The others take one buffer of height H and
 * pitch p: i420 has U at base + H p and V (H p) / 4 bytes later, chroma pitch p / 2;
 * yv12 has V first, then U; padded_uv has rows of pitch p from
 * base + ((H + 15) & 0xFFF0) p holding U in their first half and V from byte p / 2. */
int32_t CK_ENTRY planes_to_rgb32(SurfaceWindow dst, PlanarSource src);
int32_t CK_ENTRY planes_to_bgr32(SurfaceWindow dst, PlanarSource src);
int32_t CK_ENTRY planes_to_rgb24(SurfaceWindow dst, PlanarSource src);
int32_t CK_ENTRY planes_to_rgb565(SurfaceWindow dst, PlanarSource src);
int32_t CK_ENTRY planes_to_rgb555(SurfaceWindow dst, PlanarSource src);
int32_t CK_ENTRY planes_to_rgb8(SurfaceWindow dst, PlanarSource src);
int32_t CK_ENTRY i420_to_rgb32(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY i420_to_bgr32(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY i420_to_rgb24(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY i420_to_rgb565(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY i420_to_rgb555(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY i420_to_rgb8(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY yv12_to_rgb32(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY yv12_to_bgr32(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY yv12_to_rgb24(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY yv12_to_rgb565(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY yv12_to_rgb555(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY yv12_to_rgb8(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY padded_uv_to_rgb32(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY padded_uv_to_rgb24(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY padded_uv_to_rgb565(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY padded_uv_to_rgb8(SurfaceWindow dst, SurfaceWindow src);

/* The same conversion from the layouts hardware and 10-bit decoders hand out, with the
 * same rules, results and adjustments. Each takes one buffer of height H and pitch p
 * (in bytes) whose luma plane is H rows at base, followed by:
 *   nv12: (H + 1) / 2 rows of pitch p at base + H p, chroma sample c at bytes 2c (U)
 *         and 2c + 1 (V);
 *   nv21: the same with V first (2c V, 2c + 1 U);
 *   p010: as nv12 with 16-bit little-endian samples (luma sample k at bytes 2k, 2k + 1;
 *         chroma sample c U at 4c, V at 4c + 2), the value in the high 10 bits; the low
 *         6 bits are ignored;
 *   i010: U as (H + 1) / 2 rows of pitch p / 2 at base + H p, then V as (H + 1) / 2
 *         rows of pitch p / 2; 16-bit little-endian samples, the value in the low 10
 *         bits; a sample above 1023 reads as 1023.
 * 10-bit values index the context's 10-bit tables and are rounded once into the
 * output, so they keep their precision up to the output's own rounding (and dither).
 * Code values are converted as they are: no transfer function is applied (PQ or HLG
 * content is not tone-mapped). *_to_ar30 writes 32-bit words, alpha 3 in bits 30-31,
 * red 20-29, green 10-19, blue 0-9. CkConvertPlanes takes separate planes. */
int32_t CK_ENTRY nv12_to_rgb32(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY nv12_to_bgr32(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY nv12_to_rgb24(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY nv12_to_rgb565(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY nv12_to_rgb555(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY nv12_to_rgb8(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY nv21_to_rgb32(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY nv21_to_bgr32(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY nv21_to_rgb24(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY nv21_to_rgb565(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY nv21_to_rgb555(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY nv21_to_rgb8(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY p010_to_rgb32(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY p010_to_bgr32(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY p010_to_rgb24(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY p010_to_rgb565(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY p010_to_rgb555(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY p010_to_rgb8(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY p010_to_ar30(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY i010_to_rgb32(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY i010_to_bgr32(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY i010_to_rgb24(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY i010_to_rgb565(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY i010_to_rgb555(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY i010_to_rgb8(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY i010_to_ar30(SurfaceWindow dst, SurfaceWindow src);

/* A whole width x height picture from three planes (chroma pitch y_pitch / 2) at
 * 1:1, or at 2:1 in both directions when the low 16 bits of doubled are non-zero,
 * into dst with a pitch of dst_pitch_px pixels (negative: bottom-up, dst its lowest
 * address). No geometry checks: the caller supplies planes and a destination large
 * enough. Null pointers or sizes below 1 convert nothing.
 * ConvertFrameFast: format_code (low 16 bits, signed) 7 = 24-bit, 8 = 5-6-5,
 * 9 = 5-5-5; returns 0, or format_code - 7 without converting for any other code.
 * ConvertFrameRgb32Fast: 32-bit 0x00RRGGBB output; returns 0. */
int32_t CK_API ConvertFrameFast(const uint8_t* y_plane, const uint8_t* u_plane, const uint8_t* v_plane,
                                int32_t y_pitch, void* dst, int32_t width, int32_t height,
                                int32_t dst_pitch_px, int32_t format_code, int32_t doubled);
int32_t CK_API ConvertFrameRgb32Fast(const uint8_t* y_plane, const uint8_t* u_plane, const uint8_t* v_plane,
                                     int32_t y_pitch, void* dst, int32_t width, int32_t height,
                                     int32_t dst_pitch_px, int32_t reserved, int32_t doubled);

/* ---- RGB to RGB ------------------------------------------------------------ */

/* A rectangle of one RGB surface into a rectangle of another, stretched or shrunk on
 * each axis independently (source_to_destination; sources rgb32, rgb24, rgb565,
 * rgb555, rgb8; destinations those and bgr32). Layouts: rgb32 0x00RRGGBB, bgr32
 * 0x00BBGGRR, rgb24 bytes B G R, rgb565 and rgb555 little-endian words, rgb8 palette
 * slots. Channels widen by a plain shift and narrow by truncation; rgb8 reads colours
 * from the last SetPalette and writes slots through the inverse color map. A pair of
 * the same layout moves pixels unchanged (bits 24-31 of rgb32 and bit 15 of rgb555
 * included; rgb8 slots are not remapped); new pixels between them (when a length is
 * doubled or more) are per-channel averages rounded down, for rgb8 the map's slot for
 * the mean of two palette colours.
 * Shrinking drops evenly spread source pixels and rows; growing below 2x repeats them;
 * at 2x and above the pixels and rows between two source ones are their averages.
 * Bases and pitches must be multiples of 4 (bases non-null), sizes positive, rectangles
 * inside their surfaces; a negative pitch marks a bottom-up surface whose base is its
 * lowest address. Returns 0, or -1 with nothing read or written. Source and destination
 * must not overlap. */
int32_t CK_ENTRY rgb32_to_rgb32(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY rgb24_to_rgb32(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY rgb565_to_rgb32(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY rgb555_to_rgb32(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY rgb8_to_rgb32(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY rgb32_to_bgr32(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY rgb24_to_bgr32(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY rgb565_to_bgr32(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY rgb555_to_bgr32(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY rgb8_to_bgr32(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY rgb32_to_rgb24(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY rgb24_to_rgb24(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY rgb565_to_rgb24(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY rgb555_to_rgb24(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY rgb8_to_rgb24(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY rgb32_to_rgb565(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY rgb24_to_rgb565(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY rgb565_to_rgb565(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY rgb555_to_rgb565(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY rgb8_to_rgb565(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY rgb32_to_rgb555(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY rgb24_to_rgb555(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY rgb565_to_rgb555(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY rgb555_to_rgb555(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY rgb8_to_rgb555(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY rgb32_to_rgb8(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY rgb24_to_rgb8(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY rgb565_to_rgb8(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY rgb555_to_rgb8(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY rgb8_to_rgb8(SurfaceWindow dst, SurfaceWindow src);

/* A whole top-down RGB24 picture (rows padded to a multiple of 4 bytes) into a whole
 * RGB32 picture with rows 4 x width bytes apart: rgb24_to_rgb32 on the full frame, whose
 * status it returns. The third and fourth arguments are not used. */
int32_t CK_API Rgb24ToRgb32Frame(void* dst, const void* src, int32_t reserved1, int32_t reserved2,
                                 int32_t width, int32_t height);

/* ---- RGB to YUV ------------------------------------------------------------ */

/* RGB to planar YUV 4:2:0, BT.601 studio range (luma 16..235, chroma 16..240), no
 * scaling: the destination rectangle must have the source rectangle's size. The
 * destination is one LAYOUT_I420 buffer described by its luma plane (base P, height H,
 * pitch Q > 0, Q a multiple of 4): luma at P, U (Cb) at P + H*Q, V (Cr) (H*Q)/4 bytes
 * after U, both chroma planes with pitch Q/2. Both rectangles are trimmed to whole 2 x 2
 * blocks of the destination: an odd destination x or y moves both origins by one and
 * shortens the rectangle; an odd length then loses its last column or row (-1 if that
 * leaves nothing; a rectangle emptied by the first step converts nothing and returns 0).
 * Chroma per block follows SetRgbToYuvChromaMode: 0 averages all four pixels, 1 takes
 * the upper two, 2 the lower two; any other stored mode makes these calls return -1.
 * Sources: rgb32 bytes B G R x; rgb24 B G R; rgb565, rgb555 little-endian words (fields
 * widened by a plain shift); rgb8 palette slots (colors of the last SetPalette);
 * rgb32_be bytes x R G B; rgb24_be R G B. A negative source pitch marks a bottom-up
 * source whose base is its lowest address. Returns 0, or -1 with nothing written. */
int32_t CK_ENTRY rgb32_to_yuv420(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY rgb24_to_yuv420(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY rgb565_to_yuv420(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY rgb555_to_yuv420(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY rgb8_to_yuv420(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY rgb32_be_to_yuv420(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY rgb24_be_to_yuv420(SurfaceWindow dst, SurfaceWindow src);

/* 32-bit pixels B G R A into LAYOUT_I420 followed by a full-resolution alpha plane
 * (H*Q)/4 bytes after the V plane, pitch Q; every alpha byte is copied unchanged. As
 * above, except: chroma mode 1 and 2 as above, any other value averages all four pixels;
 * the chroma average truncates toward zero; a rectangle that trimming leaves empty
 * converts nothing and returns 0. */
int32_t CK_ENTRY rgba32_to_yuva420(SurfaceWindow dst, SurfaceWindow src);

/* A whole top-down RGB24 picture (rows padded to a multiple of 4 bytes) into a whole
 * LAYOUT_I420 picture with luma pitch width: rgb24_to_yuv420 on the full frame, whose
 * status it returns (width must be a multiple of 4). The last argument is not used. */
int32_t CK_API Rgb24ToI420Frame(void* dst, const void* src, int32_t width, int32_t height,
                                int32_t reserved);

/* ---- YUV to YUV ------------------------------------------------------------ */

/* Unscaled copies between YUV layouts. Destination and source rectangles have the
 * same size. Both are first moved onto the destination's 2x2 chroma grid: an odd
 * destination x (or y) moves both rectangles one sample on and an odd remaining
 * length drops the last sample, so a 1-sample rectangle converts nothing and returns
 * 0. Planar pitches must be positive; null bases are rejected.
 *
 * I420 (or YV12) source buffer into an I420 destination buffer. i420_to_i420 applies
 * the colour adjustments and, for an odd source origin, averages neighbouring
 * chroma; yv12_to_i420 copies without adjustment (with the same averaging). */
int32_t CK_ENTRY i420_to_i420(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY yv12_to_i420(SurfaceWindow dst, SurfaceWindow src);
/* Into a YV12 destination buffer (V plane first), with colour adjustments. The
 * source origin must be even after the alignment. */
int32_t CK_ENTRY i420_to_yv12(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY yv12_to_yv12(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY planes_to_yv12(SurfaceWindow dst, PlanarSource src);
/* Luma plane followed by one interleaved U,V plane of the same pitch, into an I420
 * destination buffer; no adjustment; even source origin. */
int32_t CK_ENTRY nv12_to_i420(SurfaceWindow dst, SurfaceWindow src);
/* Packed 4:2:2 destinations (2 bytes a pixel; YUY2 bytes Y0 U Y1 V, UYVY bytes
 * U Y0 V Y1), with colour adjustments. Only columns are aligned: any destination y
 * and height work, and each destination row takes the chroma row of its source row.
 * The source x must be even after the alignment. A negative destination pitch marks
 * a bottom-up surface. */
int32_t CK_ENTRY i420_to_yuy2(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY yv12_to_yuy2(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY planes_to_yuy2(SurfaceWindow dst, PlanarSource src);
int32_t CK_ENTRY i420_to_uyvy(SurfaceWindow dst, SurfaceWindow src);
int32_t CK_ENTRY planes_to_uyvy(SurfaceWindow dst, PlanarSource src);

/* ---- Plane filters --------------------------------------------------------- */

/* Sharpness of FilterPlaneUniform (and of the non-grid squares of
 * FilterPlaneBlockAware): 0 is off, 1.0 the built-in strength, negative values
 * soften. A non-zero flag (low 16 bits) reads value in percent instead (100 = 1.0).
 * The first FilterPlaneUniform call of the process resets the filter to the
 * built-in strength; later SetSharpness calls apply. Returns 1. Do not call while a
 * filter runs. */
int32_t CK_API SetSharpness(float value, int32_t flag);
/* Writes the last value and flag given to SetSharpness (0 and 0 before any call)
 * through whichever pointer is non-null; returns value_out. */
float* CK_API GetSharpness(float* value_out, int16_t* flag_out);

/* Filter an 8-bit plane in place: every sample except the outer rows and columns
 * moves by table amounts that depend on its differences to its four diagonal
 * neighbours (mid-sized differences are pushed apart: sharpening). Row r (0 = top)
 * starts at plane + r * pitch. With a negative pitch (a bottom-up plane) plane is
 * therefore the top row, the highest address of the buffer, which spans
 * plane - (height - 1) * |pitch| .. plane + width: unlike SurfaceWindow.base, which
 * is always the lowest address. A strength within 1/1024
 * of 0 switches the filter off; any other strength filters the same way. The plane
 * is left unchanged when it is null, narrower than 17 or wider than 4096 samples,
 * shorter than 16 rows, or when |pitch| < width. Each call uses about 64 KB of the
 * calling thread's stack, so calls on different planes may run at once (but not
 * alongside SetSharpness or the process's first FilterPlaneUniform call).
 * FilterPlaneBlockAware uses a fixed response of its own (for differences of about 50
 * and more) across the lines of an 8 x 8 block grid: rows and columns 7|8 and 8|9 of
 * each block, and rows 0|1. */
void CK_API FilterPlaneBlockAware(uint8_t* plane, int32_t height, int32_t width, int32_t pitch, float strength);
void CK_API FilterPlaneUniform(uint8_t* plane, int32_t height, int32_t width, int32_t pitch, float strength);

/* ---- Conversion contexts ---------------------------------------------------- */

/* A context holds every setting a conversion or filter reads, with the tables built
 * from them: colour space, colour adjustments, palette, RGB-to-YUV chroma mode and
 * sharpness. Wherever a function below takes a context, NULL means the default
 * context, the one the process-wide settings entries edit and the converter entry
 * functions read. Contexts are created and cloned on the heap (about 60 KB); nothing
 * else in the library allocates memory. */
typedef struct CkContext CkContext;

/* Colour matrices by their ITU-T H.273 MatrixCoefficients code, so a decoder's value
 * passes straight through; ranges by the H.273 full-range flag. */
#define CK_MATRIX_BT709      1  /* HD video */
#define CK_MATRIX_FCC        4
#define CK_MATRIX_BT470BG    5  /* BT.601, 625 lines: the same matrix as 6 */
#define CK_MATRIX_BT601      6  /* BT.601, 525 lines (SMPTE 170M) */
#define CK_MATRIX_SMPTE240M  7
#define CK_MATRIX_BT2020_NCL 9  /* UHD video, non-constant luminance */
#define CK_RANGE_LIMITED     0  /* studio range: luma 16..235, chroma 16..240 */
#define CK_RANGE_FULL        1  /* luma and chroma 0..255 */

/* CkConvert and CkConvertPlanar: the registry lists no converter for the pair (or,
 * for CkConvert, the source is COLOR_FORMAT_PLANES). Nothing is read or written. */
#define CK_E_NO_CONVERTER ((int32_t)-2)

/* A new context: neutral adjustments, BT.601 limited range, the built-in palette,
 * chroma mode 0, sharpness value and flag 0 with the built-in uniform filter response
 * (the response the default context's filter uses from its first call on). NULL when
 * memory runs out. */
CkContext* CK_API CkContextCreate(void);
/* A copy of ctx (NULL: of the default context) with every setting and table; NULL
 * when memory runs out. */
CkContext* CK_API CkContextClone(const CkContext* ctx);
/* Frees a context made by CkContextCreate or CkContextClone; NULL does nothing. No
 * conversion may be using it. */
void CK_API CkContextDestroy(CkContext* ctx);

/* The colour space of every conversion that involves YUV: YUV to RGB, RGB to YUV and
 * the colour adjustments of YUV to YUV. 0 when it takes effect; -1 for an unknown
 * matrix or range, and nothing changes. Contexts start as BT.601 limited. */
int32_t CK_API CkSetColorSpace(CkContext* ctx, int32_t matrix, int32_t range);
/* Writes the matrix and range through whichever pointer is non-null; returns 0. */
int32_t CK_API CkGetColorSpace(const CkContext* ctx, int32_t* matrix, int32_t* range);
/* As SetColorAdjustments, GetColorAdjustments, SetPalette, SetRgbToYuvChromaMode,
 * SetSharpness and GetSharpness, for one context. */
void CK_API CkSetColorAdjustments(CkContext* ctx, float brightness, float contrast,
                                  float saturation, float hue);
void CK_API CkGetColorAdjustments(const CkContext* ctx, float* brightness, float* contrast,
                                  float* saturation, float* hue);
int32_t CK_API CkSetPalette(CkContext* ctx, int32_t count, const uint32_t* colors,
                            const uint32_t* slots);
int32_t CK_API CkSetRgbToYuvChromaMode(CkContext* ctx, int32_t mode);
int32_t CK_API CkSetSharpness(CkContext* ctx, float value, int32_t flag);
float* CK_API CkGetSharpness(const CkContext* ctx, float* value_out, int16_t* flag_out);

/* Converts with the context's settings through the converter the registry lists for
 * (src_format, dst_format), with that converter's rules and results (0, or -1 for
 * rejected geometry). CK_E_NO_CONVERTER for a pair the registry does not list.
 * CkConvertPlanar is the form for COLOR_FORMAT_PLANES sources. */
int32_t CK_API CkConvert(const CkContext* ctx, int32_t dst_format, int32_t src_format,
                         SurfaceWindow dst, SurfaceWindow src);
int32_t CK_API CkConvertPlanar(const CkContext* ctx, int32_t dst_format, SurfaceWindow dst,
                               PlanarSource src);
/* A YUV 4:2:0 picture held in separate planes, of layout src_format, into any RGB
 * layout its registry list names (AR30 from P010 and I010), with the context's
 * settings and the rules of the one-buffer entries. For COLOR_FORMAT_I420 and
 * COLOR_FORMAT_I010, src has three planes as for planes_to_*; for COLOR_FORMAT_NV12,
 * COLOR_FORMAT_NV21 and COLOR_FORMAT_P010, src.u and src.u_pitch describe the one
 * interleaved chroma plane and src.v and src.v_pitch are not read. Pitches are in bytes;
 * 16-bit planes must start at even addresses and have even pitches. 0, -1 for rejected
 * geometry, CK_E_NO_CONVERTER for any other pair. */
int32_t CK_API CkConvertPlanes(const CkContext* ctx, int32_t dst_format, int32_t src_format,
                               SurfaceWindow dst, PlanarSource src);

/* ---- One conversion in bands, on several threads ---------------------------- */

/* Band index of count bands of CkConvert (CkConvertPlanarSlice: of CkConvertPlanar)
 * with the same arguments. The destination rectangle's rows are shared out in row
 * pairs (on the chroma grid where the output is YUV), each band moved onto the nearest
 * edge of the rows one step of the conversion writes together. A band writes only its
 * own rows and only reads the source; running every band of 0..count-1 once, in any
 * order and on any threads at once, writes exactly the bytes of one whole call. A band
 * with no rows (more bands than row pairs) writes nothing and returns 0.
 * Results as CkConvert (0, -1 for rejected geometry: then every band returns -1 and
 * none writes anything, CK_E_NO_CONVERTER), and -1 with nothing read or written when
 * count < 1 or index is outside 0..count-1. */
int32_t CK_API CkConvertSlice(const CkContext* ctx, int32_t dst_format, int32_t src_format,
                              SurfaceWindow dst, SurfaceWindow src, int32_t index,
                              int32_t count);
int32_t CK_API CkConvertPlanarSlice(const CkContext* ctx, int32_t dst_format, SurfaceWindow dst,
                                    PlanarSource src, int32_t index, int32_t count);

/* One job of a batch: runs job index (0..count-1) of the batch described by data. */
typedef void (*CkJobFn)(void* data, int32_t index);
/* The caller's way of running a batch, such as a thread pool's: calls job(data, i)
 * once for every i in 0..count-1, on any threads in any order, and returns only when
 * every call has returned. pool is the caller's own pointer, passed through. */
typedef void (*CkRunJobsFn)(void* pool, CkJobFn job, void* data, int32_t count);

/* The whole conversion as `threads` bands (at most one per row pair of the destination
 * rectangle) handed to run_jobs in one batch (the library starts no threads itself). A
 * null run_jobs runs the bands one after another on the calling thread. The result is CkConvert's for the same arguments (the first band
 * that fails decides); -1 with nothing written for threads < 1. */
int32_t CK_API CkConvertThreaded(const CkContext* ctx, int32_t dst_format, int32_t src_format,
                                 SurfaceWindow dst, SurfaceWindow src, int32_t threads,
                                 CkRunJobsFn run_jobs, void* pool);
int32_t CK_API CkConvertPlanarThreaded(const CkContext* ctx, int32_t dst_format,
                                       SurfaceWindow dst, PlanarSource src, int32_t threads,
                                       CkRunJobsFn run_jobs, void* pool);

/* FilterPlaneUniform and FilterPlaneBlockAware with the context's sharpness. With
 * NULL they are exactly the process-wide filters (including the default context's
 * first-call reset of the uniform response). */
void CK_API CkFilterPlaneUniform(const CkContext* ctx, uint8_t* plane, int32_t height,
                                 int32_t width, int32_t pitch, float strength);
void CK_API CkFilterPlaneBlockAware(const CkContext* ctx, uint8_t* plane, int32_t height,
                                    int32_t width, int32_t pitch, float strength);

/* ---- Converter registry ---------------------------------------------------- */

/* Which targets a source format converts to. Copies at most *count_inout target ids,
 * in ascending order, into ids_out and stores the number copied. CK_E_FAIL for a
 * source outside 0..24 or a null pointer (nothing stored); CK_S_OK otherwise (a
 * source without conversions stores 0). */
int32_t CK_API ListTargetFormats(ColorFormatId source, int32_t* ids_out, uint32_t* count_inout);
/* The converter entry function for a pair, or NULL. Cast it to PlanarConverterFn for
 * COLOR_FORMAT_PLANES sources and to WindowConverterFn for every other source. */
ConverterFn CK_API GetConverter(ColorFormatId source, ColorFormatId target);
/* A property of a format: kind 0 bits per pixel, 1 FourCC (little-endian), 3 bytes
 * per sample of the first plane, 4 number of planes. 0 for other kinds and for
 * formats without the property. */
int32_t CK_API GetConverterByKind(int32_t kind, ColorFormatId target);
/* Calls callback(context, target, converter) for each conversion of source whose
 * target has bit (target & 31) set in mask, in ascending target order. Returns 1 as
 * soon as a callback returns non-zero, else 0 (also for a bad source or a null
 * callback). reserved is not used. */
int32_t CK_API EnumConverters(ColorFormatId source, uint32_t mask, void* context,
                              ConverterCallback callback, void* reserved);
/* EnumConverters with every mask bit set. */
int32_t CK_API EnumAllConverters(ColorFormatId source, void* context,
                                 ConverterCallback callback, void* reserved);

#if defined(__GNUC__) || defined(__clang__)
#pragma GCC visibility pop
#endif

#ifdef __cplusplus
}
#endif

#endif /* CHROMAKIT_H_ */
