// Fuzzes the whole-picture entries: ConvertFrameFast and ConvertFrameRgb32Fast (no
// geometry checks: the caller supplies planes and a destination as large as the
// picture), Rgb24ToRgb32Frame and Rgb24ToI420Frame (full checks).
//
// Frame fast paths touch: luma rows 0 .. height-1 of width bytes, y_pitch apart;
// chroma rows 0 .. (height-1)/2 of (width+1)/2 bytes, y_pitch / 2 apart (truncated);
// destination rows of D pixels, R of them, dst_pitch_px pixels apart (negative:
// bottom-up, the pointer is the lowest address), with D, R the size or twice it.
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"

namespace ckfuzz {
namespace {

void apply_adjustments(Input& in) {
  float adjust[4] = {0, 0, 0, 0};
  if (in.u8() & 1) {
    for (float& a : adjust) a = (static_cast<int32_t>(in.u8()) - 128) / 96.0f;
  }
  SetColorAdjustments(adjust[0], adjust[1], adjust[2], adjust[3]);
}

// A pointer's residue modulo 16, and whether it is null.
struct Placement {
  uint32_t misalign = 0;
  bool null = false;
};
Placement choose_placement(Input& in) {
  const uint8_t b = in.u8();
  return {b < 0xF0 ? (b & 12u) : (b & 15u), in.chance(3)};
}

bool lay(Guarded& g, bool touch, bool writable, const std::vector<Area>& areas, const Placement& at,
         Rng& rng) {
  std::vector<Span> spans;
  if (touch && !spans_of(areas, spans)) return false;
  return g.layout(spans, writable ? spans : std::vector<Span>{}, at.misalign, rng);
}

// A pitch in pixels for rows of d pixels: usually d plus 0..2, sometimes negative,
// shorter than the row, or an edge value.
int32_t pitch_in_pixels(Input& in, int32_t d) {
  const uint8_t b = in.u8();
  const int64_t fit = static_cast<int64_t>(d) + b % 3;
  if (b < 0x90) return Input::saturate(fit);
  if (b < 0xD0) return Input::saturate(-fit);
  if (b < 0xF0) return (b & 8) ? -(b % 4) : b % 4;
  static constexpr int32_t kEdges[16] = {0,       1,          -1, INT32_MIN, INT32_MAX, 65536,
                                         -65536,  0x20000000, 3,  -3,        17,        -17,
                                         1 << 24, -(1 << 24), 2,  -2};
  return kEdges[b & 15];
}

void fast_frame(Input& in, Rng& rng, bool rgb32) {
  const int32_t width = in.length(), height = in.length();
  int32_t code = 7 + in.below(3);
  if (!rgb32 && in.chance(24)) code = in.i32();
  int32_t doubled = in.below(2);
  if (in.chance(24)) doubled = in.i32();
  const int32_t y_pitch = in.pitch(width);
  const Placement at[4] = {choose_placement(in), choose_placement(in), choose_placement(in),
                           choose_placement(in)};

  const int32_t short_code = static_cast<int16_t>(code & 0xFFFF);
  const bool valid_code = rgb32 || (short_code >= 7 && short_code <= 9);
  static constexpr int32_t kBytes[3] = {3, 2, 2};  // codes 7, 8, 9
  const int32_t bpp = rgb32 ? 4 : valid_code ? kBytes[short_code - 7] : 1;
  const int64_t factor = (doubled & 0xFFFF) != 0 ? 2 : 1;
  const int64_t d = factor * width, rows = factor * height;
  const int32_t dst_pitch_px = pitch_in_pixels(in, Input::saturate(d));
  const bool converts = valid_code && width >= 1 && height >= 1 && d <= INT32_MAX &&
                        rows <= INT32_MAX && !at[0].null && !at[1].null && !at[2].null &&
                        !at[3].null;

  // Destination rows that overlap (|dst_pitch_px| < D) are the caller's fault: the
  // library copies repeated rows with memcpy. Source rows may overlap.
  if (converts && (dst_pitch_px < 0 ? -static_cast<int64_t>(dst_pitch_px) : dst_pitch_px) < d) {
    return;
  }
  const int64_t cp = y_pitch / 2;  // truncates toward zero
  const int64_t chroma_rows = (static_cast<int64_t>(height) + 1) / 2;
  const int64_t chroma_bytes = (static_cast<int64_t>(width) + 1) / 2;
  const int64_t pitch = static_cast<int64_t>(dst_pitch_px) * bpp;
  // Pictures whose extent passes 2^50 bytes cannot exist; such inputs are skipped.
  if (converts && (rows > kMaxRows || (pitch < 0 ? -pitch : pitch) > (int64_t{1} << 34))) return;
  const int64_t top = converts && pitch < 0 ? (rows - 1) * -pitch : 0;
  Guarded y, u, v, dst;
  if (!lay(y, converts, false, {{0, y_pitch, height, width}}, at[0], rng) ||
      !lay(u, converts, false, {{0, cp, chroma_rows, chroma_bytes}}, at[1], rng) ||
      !lay(v, converts, false, {{0, cp, chroma_rows, chroma_bytes}}, at[2], rng) ||
      !lay(dst, converts, true, {{top, pitch, rows, d * bpp}}, at[3], rng)) {
    return;
  }
  auto pointer = [](const Guarded& g, const Placement& p) {
    return p.null ? nullptr : static_cast<uint8_t*>(g.base());
  };
  if (std::getenv("CKFUZZ_TRACE") != nullptr) {
    std::fprintf(stderr, "%s %dx%d y_pitch %d dst_pitch_px %d code %d doubled %d\n",
                 rgb32 ? "ConvertFrameRgb32Fast" : "ConvertFrameFast", width, height, y_pitch,
                 dst_pitch_px, code, doubled);
  }
  for (Guarded* g : {&y, &u, &v, &dst}) g->arm();
  const int32_t result =
      rgb32 ? ConvertFrameRgb32Fast(pointer(y, at[0]), pointer(u, at[1]), pointer(v, at[2]),
                                    y_pitch, pointer(dst, at[3]), width, height, dst_pitch_px,
                                    in.i32(), doubled)
            : ConvertFrameFast(pointer(y, at[0]), pointer(u, at[1]), pointer(v, at[2]), y_pitch,
                               pointer(dst, at[3]), width, height, dst_pitch_px, code, doubled);
  const int32_t expected = valid_code ? 0 : short_code - 7;
  if (result != expected) fail("frame entry returned %d, expected %d", result, expected);
  for (Guarded* g : {&y, &u, &v}) g->expect_unchanged("source plane", true);
  dst.expect_unchanged("destination", !converts);
}

// Rgb24ToRgb32Frame: destination rows 4w bytes apart, source rows (3w + 3) & ~3.
// Rgb24ToI420Frame: source as above, destination one I420 buffer with luma pitch w.
void rgb24_frame(Input& in, Rng& rng, bool to_i420) {
  const int32_t width = in.length(), height = in.length();
  const Placement dst_at = choose_placement(in), src_at = choose_placement(in);
  const int64_t w = width, h = height;
  const int64_t src_pitch = (3 * w + 3) & ~int64_t{3};
  // Geometry every request must pass; anything else is rejected untouched.
  bool valid = !dst_at.null && !src_at.null && (dst_at.misalign & 3) == 0 &&
               (src_at.misalign & 3) == 0 && width >= 1 && height >= 1 && src_pitch <= INT32_MAX;
  if (!to_i420) valid = valid && 4 * w <= INT32_MAX;
  if (to_i420) valid = valid && (width & 3) == 0;

  std::vector<Area> dst_areas;
  if (valid && !to_i420) dst_areas.push_back({0, 4 * w, h, 4 * w});
  if (valid && to_i420) {
    const int64_t plane = w * h;
    dst_areas.push_back({0, w, h, w});
    dst_areas.push_back(chroma_area(plane, w / 2, w / 2, 0, 0, width, height));
    dst_areas.push_back(chroma_area(plane + plane / 4, w / 2, w / 2, 0, 0, width, height));
  }
  Guarded dst, src;
  if (!lay(dst, valid, true, dst_areas, dst_at, rng) ||
      !lay(src, valid, false, {{0, src_pitch, h, 3 * w}}, src_at, rng)) {
    return;
  }
  void* d = dst_at.null ? nullptr : dst.base();
  const void* s = src_at.null ? nullptr : src.base();
  const int32_t extra = in.i32();
  dst.arm();
  src.arm();
  const int32_t result = to_i420 ? Rgb24ToI420Frame(d, s, width, height, extra)
                                 : Rgb24ToRgb32Frame(d, s, extra, extra, width, height);
  if (result != 0 && result != -1) fail("RGB24 frame entry returned %d", result);
  if (!valid && result != -1) fail("RGB24 frame entry accepted invalid geometry (%d)", result);
  // Rgb24ToRgb32Frame has nothing left to reject once the geometry is valid.
  if (valid && !to_i420 && result != 0) fail("Rgb24ToRgb32Frame rejected a valid picture");
  src.expect_unchanged("source", true);
  dst.expect_unchanged("destination", result != 0);
}

}  // namespace
}  // namespace ckfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ckfuzz::force_level(data, size);
  ckfuzz::Input in(data, size);
  const uint8_t which = in.u8();
  ckfuzz::apply_adjustments(in);
  if ((which & 3) == 3) SetRgbToYuvChromaMode(in.below(4));
  ckfuzz::Rng rng(in.u64());
  switch (which & 3) {
    case 0:
      ckfuzz::fast_frame(in, rng, false);
      break;
    case 1:
      ckfuzz::fast_frame(in, rng, true);
      break;
    case 2:
      ckfuzz::rgb24_frame(in, rng, false);
      break;
    default:
      ckfuzz::rgb24_frame(in, rng, true);
      break;
  }
  return 0;
}
