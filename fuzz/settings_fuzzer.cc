// Fuzzes the settings, palette and registry entries, in fuzzer-chosen sequences, with
// small conversions in between that read every table the settings rebuild: colour
// adjustments and chroma mode from any float or integer (NaN and infinities included),
// colour cubes and palettes of any count over exactly-sized lists, sharpness, and
// registry queries with any ids, masks, capacities and callbacks. Each input also owns
// a conversion context: setters and conversions go to it or to the default context,
// colour spaces come from any ids, and CkConvert meets any pair of ids.
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"

namespace ckfuzz {
namespace {

// A float setting: usually in about [-1.5, 1.5], sometimes any bits.
float setting(Input& in) {
  const uint8_t b = in.u8();
  if (b < 0xD0) return (static_cast<int32_t>(b) - 104) / 70.0f;
  return in.f32();
}

// The context of this input (made fresh for each input), or the default context.
CkContext* g_context = nullptr;
CkContext* some_context(Input& in) { return in.chance(128) ? g_context : nullptr; }

// Any matrix and range ids; valid ones take effect (0), anything else is refused (-1).
void color_space(Input& in) {
  const int32_t matrix = in.chance(200) ? in.below(11) : in.i32();
  const int32_t range = in.chance(200) ? in.below(3) : in.i32();
  CkContext* ctx = some_context(in);
  int32_t before[2], after[2];
  CkGetColorSpace(ctx, &before[0], &before[1]);
  const int32_t result = CkSetColorSpace(ctx, matrix, range);
  CkGetColorSpace(ctx, &after[0], &after[1]);
  const bool valid =
      (matrix == 1 || matrix == 4 || matrix == 5 || matrix == 6 || matrix == 7 || matrix == 9) &&
      (range == 0 || range == 1);
  if (result != (valid ? 0 : -1))
    fail("CkSetColorSpace(%d, %d) returned %d", matrix, range, result);
  const int32_t want[2] = {valid ? matrix : before[0], valid ? range : before[1]};
  if (after[0] != want[0] || after[1] != want[1]) {
    fail("CkSetColorSpace(%d, %d) stored %d, %d", matrix, range, after[0], after[1]);
  }
}

// A buffer of `bytes` bytes that the call may read and (when `writable`) write whole.
bool whole(Guarded& g, int64_t bytes, bool writable, Rng& rng) {
  std::vector<Span> spans;
  if (bytes > 0) spans.push_back({0, bytes});
  return g.layout(spans, writable ? spans : std::vector<Span>{}, 0, rng);
}

void get_color_adjustments(Input& in, Rng& rng) {
  Guarded out[4];
  float* p[4];
  bool any_null = false;
  for (int i = 0; i < 4; ++i) {
    const bool null = in.chance(32);
    any_null = any_null || null;
    whole(out[i], null ? 0 : 4, true, rng);
    p[i] = null ? nullptr : static_cast<float*>(out[i].base());
    out[i].arm();
  }
  GetColorAdjustments(p[0], p[1], p[2], p[3]);
  for (Guarded& g : out) g.expect_unchanged("GetColorAdjustments output", any_null);
}

void add_color_cube(Input& in, Rng& rng) {
  int32_t count = in.below(257);
  if (in.chance(16)) count = in.i32();
  const bool null = in.chance(8);
  Guarded list;
  whole(list, null ? 0 : 256 * 4, true, rng);
  auto* entries = null ? nullptr : static_cast<uint32_t*>(list.base());
  std::vector<uint8_t> before(list.start(), list.start() + list.size());
  list.arm();
  const int32_t result = AddColorCube(count, entries);
  if (null || count < 0 || count > 256) {
    if (result != count) fail("AddColorCube(%d) on a bad list returned %d", count, result);
    list.expect_unchanged("AddColorCube list", true);
    return;
  }
  if (result < count || result > 256) fail("AddColorCube(%d) returned %d", count, result);
  list.expect_unchanged("AddColorCube list", false);
  // The caller's entries and the slots after the new count stay as they were.
  if (std::memcmp(before.data(), list.start(), 4 * static_cast<size_t>(count)) != 0 ||
      std::memcmp(before.data() + 4 * result, list.start() + 4 * result,
                  4 * static_cast<size_t>(256 - result)) != 0) {
    fail("AddColorCube(%d) -> %d changed entries outside the appended ones", count, result);
  }
}

void set_palette(Input& in, Rng& rng) {
  int32_t count = 1 + in.below(40);
  const uint8_t how = in.u8();
  if (how >= 0xF8) count = 256 + (how & 7) * 6;  // full palettes and longer lists
  if (how >= 0xF0 && how < 0xF8) count = -static_cast<int32_t>(how & 3);  // 0 and below
  const bool null_colors = in.chance(6), null_slots = in.chance(6);
  const int64_t n = count > 0 ? count : 0;
  Guarded colors, slots;
  whole(colors, null_colors ? 0 : 4 * n, false, rng);
  whole(slots, null_slots ? 0 : 4 * n, false, rng);
  if (!null_slots && n > 0 && in.chance(192)) {
    // Mostly slots 0..255, so that the palette is not emptied by the first stray slot.
    auto* s = static_cast<uint32_t*>(slots.base());
    for (int64_t i = 0; i < n; ++i) s[i] &= in.chance(250) ? 0xFFu : 0xFFFFFFFFu;
    slots.settle();
  }
  colors.arm();
  slots.arm();
  const int32_t result = CkSetPalette(
      some_context(in), count, null_colors ? nullptr : static_cast<const uint32_t*>(colors.base()),
      null_slots ? nullptr : static_cast<const uint32_t*>(slots.base()));
  if (result != count) fail("SetPalette(%d) returned %d", count, result);
  colors.expect_unchanged("SetPalette colours", true);
  slots.expect_unchanged("SetPalette slots", true);
}

void sharpness(Input& in, Rng& rng) {
  CkSetSharpness(some_context(in), setting(in), in.i32());
  Guarded value, flag;
  const bool null_value = in.chance(32), null_flag = in.chance(32);
  whole(value, null_value ? 0 : 4, true, rng);
  whole(flag, null_flag ? 0 : 2, true, rng);
  auto* v = null_value ? nullptr : static_cast<float*>(value.base());
  auto* f = null_flag ? nullptr : static_cast<int16_t*>(flag.base());
  value.arm();
  flag.arm();
  if (GetSharpness(v, f) != v) fail("GetSharpness does not return its first argument");
  value.expect_unchanged("GetSharpness value", false);
  flag.expect_unchanged("GetSharpness flag", false);
}

struct EnumState {
  int32_t calls = 0;
  int32_t stop_after = 0;
  ColorFormatId source = 0;
  uint32_t mask = 0;
  ColorFormatId last = -1;
};

int32_t on_converter(void* context, ColorFormatId target, ConverterFn converter) {
  auto* st = static_cast<EnumState*>(context);
  if (((st->mask >> (target & 31)) & 1) == 0) fail("EnumConverters ignored its mask");
  if (target <= st->last) fail("EnumConverters out of ascending order");
  if (converter == nullptr || GetConverter(st->source, target) != converter) {
    fail("EnumConverters gave a converter GetConverter does not");
  }
  st->last = target;
  return ++st->calls >= st->stop_after ? 1 : 0;
}

ColorFormatId any_id(Input& in) {
  const uint8_t b = in.u8();
  if (b < 0xE0) return b % 27 - 1;  // -1 .. 25
  static constexpr ColorFormatId kEdges[4] = {INT32_MIN, INT32_MAX, -25, 1000};
  return kEdges[b & 3];
}

void registry(Input& in, Rng& rng) {
  const ColorFormatId source = any_id(in), target = any_id(in);
  const bool known = source >= 0 && source <= 24;
  // ListTargetFormats over an id list of exactly the capacity it is given.
  const int32_t capacity = in.below(24);
  const bool null_ids = in.chance(8), null_count = in.chance(8);
  Guarded ids, count;
  whole(ids, null_ids ? 0 : 4 * capacity, true, rng);
  whole(count, null_count ? 0 : 4, true, rng);
  if (!null_count) *static_cast<uint32_t*>(count.base()) = static_cast<uint32_t>(capacity);
  count.settle();
  ids.arm();
  count.arm();
  const int32_t listed =
      ListTargetFormats(source, null_ids ? nullptr : static_cast<int32_t*>(ids.base()),
                        null_count ? nullptr : static_cast<uint32_t*>(count.base()));
  const bool ok = known && !null_ids && !null_count;
  if (listed != (ok ? CK_S_OK : CK_E_FAIL))
    fail("ListTargetFormats(%d) returned %d", source, listed);
  count.disarm();
  const uint32_t copied = null_count ? 0 : *static_cast<uint32_t*>(count.base());
  if (ok && copied > static_cast<uint32_t>(capacity))
    fail("ListTargetFormats overran its capacity");
  if (!ok && !null_count && copied != static_cast<uint32_t>(capacity)) {
    fail("ListTargetFormats failed but changed the count");
  }
  ids.expect_unchanged("ListTargetFormats ids", !ok);

  const ConverterFn fn = GetConverter(source, target);
  if (fn != nullptr && (!known || target < 0 || target > 24)) fail("GetConverter of a bad id");
  (void)GetConverterByKind(in.i32() % 6, target);
  (void)CheckNonZero(in.i32());

  EnumState st;
  st.source = source;
  st.mask = in.chance(128) ? 0xFFFFFFFFu : in.u32();
  st.stop_after = 1 + in.below(12);
  const bool null_callback = in.chance(8);
  const int32_t stopped =
      st.mask == 0xFFFFFFFFu && in.chance(128)
          ? EnumAllConverters(source, &st, null_callback ? nullptr : &on_converter, nullptr)
          : EnumConverters(source, st.mask, &st, null_callback ? nullptr : &on_converter, nullptr);
  if (stopped != (st.calls >= st.stop_after ? 1 : 0)) fail("EnumConverters returned %d", stopped);
}

// A small picture through the conversions that read the settings' tables: YUV to each
// RGB output (both families, the 8-bit one through the inverse map), YUV to YUV with
// adjustment, 8-bit sources through the palette, and RGB to YUV in the current chroma
// mode. Exactly-sized buffers: dst 11 x 7 from a 9 x 6 I420 picture, and so on.
void convert(Input& in, Rng& rng) {
  static constexpr struct {
    ColorFormatId source, target;
    int32_t dst_bpp, src_bpp;
    bool yuv_source, yuv_dest, same_size;
  } kCases[] = {
      {COLOR_FORMAT_I420, COLOR_FORMAT_RGB32, 4, 1, true, false, false},
      {COLOR_FORMAT_I420, COLOR_FORMAT_BGR32, 4, 1, true, false, false},
      {COLOR_FORMAT_I420, COLOR_FORMAT_RGB24, 3, 1, true, false, false},
      {COLOR_FORMAT_I420, COLOR_FORMAT_RGB565, 2, 1, true, false, false},
      {COLOR_FORMAT_I420, COLOR_FORMAT_RGB555, 2, 1, true, false, false},
      {COLOR_FORMAT_I420, COLOR_FORMAT_RGB8, 1, 1, true, false, false},
      {COLOR_FORMAT_I420, COLOR_FORMAT_I420, 1, 1, true, true, true},
      {COLOR_FORMAT_I420, COLOR_FORMAT_YUY2, 2, 1, true, false, true},
      {COLOR_FORMAT_RGB8, COLOR_FORMAT_RGB32, 4, 1, false, false, false},
      {COLOR_FORMAT_RGB32, COLOR_FORMAT_RGB8, 1, 4, false, false, false},
      {COLOR_FORMAT_RGB8, COLOR_FORMAT_I420, 1, 1, false, true, true},
      {COLOR_FORMAT_RGB32, COLOR_FORMAT_I420, 1, 4, false, true, true},
  };
  const auto& c = kCases[in.below(sizeof kCases / sizeof kCases[0])];
  const ConverterFn fn = GetConverter(c.source, c.target);
  if (fn == nullptr) fail("no converter %d -> %d", c.source, c.target);
  // Through the registry's converter, through CkConvert with a context, through
  // CkConvert with ids that may name no converter (then nothing may be written), or as
  // one band of any index and count (a bad band writes nothing).
  const int32_t how = in.below(4);
  int32_t band = 0, bands = 1;
  if (how == 3) {
    bands = in.chance(200) ? in.below(12) : in.i32();
    band = in.chance(200) ? in.below(14) - 1 : in.i32();
  }
  const bool band_ok = bands >= 1 && band >= 0 && band < bands;
  CkContext* ctx = some_context(in);
  ColorFormatId source = c.source, target = c.target;
  if (how == 2) {
    if (in.chance(128)) source = in.chance(200) ? in.below(26) - 1 : in.i32();
    if (in.chance(128)) target = in.chance(200) ? in.below(26) - 1 : in.i32();
  }
  const bool listed = source == c.source && target == c.target;
  if (!listed && source >= 0 && source < 25 && target >= 0 && target < 25 &&
      GetConverter(source, target) != nullptr) {
    return;  // another listed pair, whose buffers this case does not size
  }
  const int32_t sw = 9, sh = 6, dw = c.same_size ? 9 : 11, dh = c.same_size ? 6 : 7;
  auto areas = [](bool yuv, int32_t w, int32_t h, int32_t bpp, int32_t pitch) {
    std::vector<Area> a{{0, pitch, h, static_cast<int64_t>(w) * bpp}};
    if (yuv) {
      const int64_t plane = static_cast<int64_t>(h) * pitch;
      a.push_back(chroma_area(plane, pitch / 2, pitch / 2, 0, 0, w, h));
      a.push_back(chroma_area(plane + plane / 4, pitch / 2, pitch / 2, 0, 0, w, h));
    }
    return a;
  };
  const int32_t dp = (dw * c.dst_bpp + 3) & ~3, sp = (sw * c.src_bpp + 3) & ~3;
  std::vector<Span> dspans, sspans;
  spans_of(areas(c.yuv_dest, dw, dh, c.dst_bpp, dp), dspans);
  spans_of(areas(c.yuv_source, sw, sh, c.src_bpp, sp), sspans);
  Guarded dst, src;
  dst.layout(dspans, dspans, 0, rng);
  src.layout(sspans, {}, 0, rng);
  const SurfaceWindow d{dst.base(), dw, dh, dp, 0, 0, dw, dh};
  const SurfaceWindow s{src.base(), sw, sh, sp, 0, 0, sw, sh};
  dst.arm();
  src.arm();
  const int32_t result = how == 0   ? reinterpret_cast<WindowConverterFn>(fn)(d, s)
                         : how == 3 ? CkConvertSlice(ctx, target, source, d, s, band, bands)
                                    : CkConvert(ctx, target, source, d, s);
  if (!band_ok) {
    if (result != -1) fail("band %d of %d returned %d", band, bands, result);
    src.expect_unchanged("source", true);
    dst.expect_unchanged("destination", true);
    return;
  }
  if (!listed) {
    if (result != CK_E_NO_CONVERTER)
      fail("CkConvert(%d -> %d) returned %d", source, target, result);
    src.expect_unchanged("source", true);
    dst.expect_unchanged("destination", true);
    return;
  }
  // Only RGB to YUV may refuse here: a stored chroma mode outside 0..2 names no mode.
  if (result != 0 && !(result == -1 && c.target == COLOR_FORMAT_I420 && !c.yuv_source)) {
    fail("conversion %d -> %d of a valid picture returned %d", c.source, c.target, result);
  }
  src.expect_unchanged("source", true);
  dst.expect_unchanged("destination", result != 0);
}

void filter(Input& in, Rng& rng) {
  const int32_t w = 17 + in.below(8), h = 16 + in.below(4);
  std::vector<Span> all, inner;
  spans_of({{0, w, h, w}}, all);
  spans_of({{w + 1, w, h - 2, w - 2}}, inner);
  Guarded plane;
  plane.layout(all, inner, 0, rng);
  plane.arm();
  CkContext* ctx = some_context(in);
  if (in.u8() & 1) {
    CkFilterPlaneUniform(ctx, static_cast<uint8_t*>(plane.base()), h, w, w, 1.0f);
  } else {
    CkFilterPlaneBlockAware(ctx, static_cast<uint8_t*>(plane.base()), h, w, w, 1.0f);
  }
  plane.expect_unchanged("plane", false);
}

}  // namespace
}  // namespace ckfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ckfuzz;
  Input in(data, size);
  Rng rng(in.u64());
  // A short sequence of calls, so that settings meet the conversions that read them.
  const int32_t steps = 1 + in.below(8);
  g_context = in.chance(128) ? CkContextCreate() : CkContextClone(nullptr);
  if (g_context == nullptr) fail("no context");
  for (int32_t i = 0; i < steps; ++i) {
    switch (in.below(10)) {
      case 0:
        CkSetColorAdjustments(some_context(in), setting(in), setting(in), setting(in), setting(in));
        break;
      case 1:
        get_color_adjustments(in, rng);
        break;
      case 2:
        CkSetRgbToYuvChromaMode(some_context(in), in.chance(128) ? in.below(4) : in.i32());
        break;
      case 3:
        add_color_cube(in, rng);
        break;
      case 4:
        set_palette(in, rng);
        break;
      case 5:
        sharpness(in, rng);
        break;
      case 6:
        registry(in, rng);
        break;
      case 7:
        filter(in, rng);
        break;
      case 8:
        color_space(in);
        break;
      default:
        convert(in, rng);
        break;
    }
  }
  CkContextDestroy(g_context);
  g_context = nullptr;
  return 0;
}
