// Fuzzes every converter the registry hands out: the fuzzer picks the pair, the
// settings the conversion reads, both geometries (sizes, origins, signed, short and
// misaligned pitches, misaligned and null bases) and the pixel data.
//
// Each buffer holds exactly the bytes the documented layout rules let the call touch:
// a packed surface's rectangle rows; for a single-buffer YUV source or destination
// the rectangle's rows in the luma plane and the chroma rows it covers (rows y/2 ..
// (y+dy-1)/2, columns x/2 .. (x+dx-1)/2) in each chroma plane at the layout's offset;
// for three separate planes the same in each. Everything else is poisoned guard.
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"
#include "model/format_layouts.h"

namespace ckfuzz {
namespace {

using ckmodel::Layout;
using FormatModel = ckmodel::FormatLayout;

FormatModel model_of(ColorFormatId id) {
  const FormatModel f = ckmodel::layout_of(id);
  if (!f.known) fail("the registry names format %d, which has no buffer model here", id);
  return f;
}

// Conversion families differ in how the two rectangles relate and whether the
// rectangles are trimmed to the 2 x 2 chroma grid (which can leave nothing: result 0).
enum class Family { kYuvToRgb, kRgbToRgb, kRgbToYuv, kYuvToYuv };

struct Pair {
  ColorFormatId source;
  ColorFormatId target;
  ConverterFn fn;
  Family family;
};

const std::vector<Pair>& registry_pairs() {
  static const std::vector<Pair> pairs = [] {
    std::vector<Pair> out;
    for (ColorFormatId s = 0; s < 25; ++s) {
      int32_t ids[32];
      uint32_t n = 32;
      if (ListTargetFormats(s, ids, &n) != CK_S_OK) fail("ListTargetFormats(%d) failed", s);
      for (uint32_t i = 0; i < n; ++i) {
        const ConverterFn fn = GetConverter(s, ids[i]);
        if (fn == nullptr) fail("GetConverter(%d, %d) is null for a listed target", s, ids[i]);
        const bool from_rgb = model_of(s).rgb, to_rgb = model_of(ids[i]).rgb;
        const Family family = from_rgb ? (to_rgb ? Family::kRgbToRgb : Family::kRgbToYuv)
                                       : (to_rgb ? Family::kYuvToRgb : Family::kYuvToYuv);
        out.push_back({s, ids[i], fn, family});
      }
    }
    if (out.empty() || out.size() > 256) fail("unexpected registry size %zu", out.size());
    return out;
  }();
  return pairs;
}

// Settings every conversion may read, all set on every input so that a crash replays
// from its input alone: colour adjustments (neutral or each in about [-1.3, 1.3]),
// the RGB-to-YUV chroma mode (including values that name no mode) and a small palette
// (slots may lie past 255).
void apply_settings(Input& in) {
  const uint8_t mode = in.u8();
  float adjust[4] = {0, 0, 0, 0};
  if (mode & 1) {
    for (float& a : adjust) a = (static_cast<int32_t>(in.u8()) - 128) / 96.0f;
  }
  SetColorAdjustments(adjust[0], adjust[1], adjust[2], adjust[3]);
  static constexpr int32_t kChromaModes[8] = {0, 0, 1, 2, 0, 3, -1, INT32_MIN};
  SetRgbToYuvChromaMode(kChromaModes[(mode >> 1) & 7]);
  const int32_t count = 1 + in.below(8);
  uint32_t colors[8], slots[8];
  for (int32_t i = 0; i < count; ++i) {
    colors[i] = in.u32();
    slots[i] = in.u8() | (in.chance(16) ? 0x100u : 0u);
  }
  SetPalette(count, colors, slots);
}

// Where a buffer's base lands modulo 16: usually a multiple of 4.
struct Placement {
  uint32_t misalign = 0;
  bool null = false;
  bool base_ok() const { return !null && (misalign & 3) == 0; }
};

Placement choose_placement(Input& in, bool any_alignment) {
  Placement p;
  const uint8_t b = in.u8();
  p.misalign = any_alignment ? (b & 15) : (b < 0xF0 ? (b & 12) : (b & 15));
  p.null = in.chance(3);
  return p;
}

// A window's rectangle, the surface around it and its pitch for bpp-byte pixels.
// After `like`, the rectangle usually copies (sometimes doubles) its lengths, since
// the unscaled families accept only those.
SurfaceWindow choose_window(Input& in, int32_t bpp, const SurfaceWindow* like) {
  SurfaceWindow w{};
  w.x = in.origin();
  w.y = in.origin();
  const uint8_t relate = like != nullptr ? in.u8() : 0xFF;
  if (relate < 0xA0) {
    w.dx = like->dx;
    w.dy = like->dy;
  } else if (relate < 0xB0 && (like->dx & 1) == 0 && (like->dy & 1) == 0) {
    w.dx = like->dx / 2;
    w.dy = like->dy / 2;
  } else {
    w.dx = in.length();
    w.dy = in.length();
  }
  w.width = Input::saturate(static_cast<int64_t>(w.x) + w.dx + in.slack());
  w.height = Input::saturate(static_cast<int64_t>(w.y) + w.dy + in.slack());
  w.pitch = in.pitch(static_cast<int64_t>(w.width) * bpp);
  return w;
}

// The byte areas of a window in its layout, as offsets from its base; false when the
// layout is undefined for this geometry (a planar buffer needs a positive pitch).
bool window_areas(const SurfaceWindow& w, Layout layout, int32_t bpp, std::vector<Area>& out) {
  if (layout == Layout::kPacked) {
    out.push_back(packed_area(w, bpp));
    return true;
  }
  if (w.pitch <= 0) return false;
  const int64_t p = w.pitch;
  const int64_t plane = static_cast<int64_t>(w.height) * p;
  const int64_t sb = bpp;  // bytes a sample of a YUV layout
  const Area luma{static_cast<int64_t>(w.y) * p + w.x * sb, p, w.dy, w.dx * sb};
  out.push_back(luma);
  auto chroma = [&](int64_t at, int64_t pitch) {
    out.push_back(chroma_area(at, pitch, pitch, w.x, w.y, w.dx, w.dy));
  };
  switch (layout) {
    case Layout::kI420:
      chroma(plane, p / 2);
      chroma(plane + plane / 4, p / 2);
      break;
    case Layout::kYuva420:
      chroma(plane, p / 2);
      chroma(plane + plane / 4, p / 2);
      out.push_back({luma.first + plane + 2 * (plane / 4), p, w.dy, w.dx});
      break;
    case Layout::kYv12:
      chroma(plane + plane / 4, p / 2);
      chroma(plane, p / 2);
      break;
    case Layout::kPaddedUv: {
      // The luma plane counts as its height rounded up to 16 rows, the rounded height
      // keeping its low 16 bits.
      const int64_t u = ((static_cast<int64_t>(w.height) + 15) & 0xFFF0) * p;
      chroma(u, p);
      chroma(u + (p >> 1), p);
      break;
    }
    case Layout::kNv12:
      out.push_back(chroma_area(plane, p, p, w.x, w.y, w.dx, w.dy, 2 * bpp));
      break;
    case Layout::kI010: {
      const int64_t u_rows = (static_cast<int64_t>(w.height) + 1) / 2;
      out.push_back(chroma_area(plane, p / 2, p / 2, w.x, w.y, w.dx, w.dy, 2));
      out.push_back(chroma_area(plane + u_rows * (p / 2), p / 2, p / 2, w.x, w.y, w.dx, w.dy, 2));
      break;
    }
    default:
      fail("layout has no single-buffer model");
  }
  return true;
}

// One side of a call: up to three buffers (three for separate planes).
struct Side {
  Guarded buf[3];
  int32_t count = 1;
  bool untouchable = false;  // some buffer has no defined layout: the call must not touch it
};

// Lays out buffer i over `areas` (or as untouchable when `touch` is false).
bool lay(Side& side, int32_t i, bool touch, bool writable, const std::vector<Area>& areas,
         const Placement& at, Rng& rng) {
  std::vector<Span> spans;
  if (touch && !spans_of(areas, spans)) return false;
  return side.buf[i].layout(spans, writable ? spans : std::vector<Span>{}, at.misalign, rng);
}

void trace(const Pair& pair, const SurfaceWindow& d, const SurfaceWindow* s,
           const PlanarSource* p) {
  if (std::getenv("CKFUZZ_TRACE") == nullptr) return;
  std::fprintf(stderr, "pair %d -> %d\n dst base %p w %d h %d pitch %d rect %d,%d %dx%d\n",
               pair.source, pair.target, d.base, d.width, d.height, d.pitch, d.x, d.y, d.dx, d.dy);
  if (s != nullptr) {
    std::fprintf(stderr, " src base %p w %d h %d pitch %d rect %d,%d %dx%d\n", s->base, s->width,
                 s->height, s->pitch, s->x, s->y, s->dx, s->dy);
  } else {
    std::fprintf(stderr, " src planes %p %p %p w %d h %d pitches %d %d %d rect %d,%d %dx%d\n",
                 static_cast<const void*>(p->luma), static_cast<const void*>(p->u),
                 static_cast<const void*>(p->v), p->width, p->height, p->luma_pitch, p->u_pitch,
                 p->v_pitch, p->x, p->y, p->dx, p->dy);
  }
}

int32_t fuzz_one(Input& in) {
  const std::vector<Pair>& pairs = registry_pairs();
  const Pair& pair = pairs[in.u8() % pairs.size()];
  apply_settings(in);
  Rng rng(in.u64());
  const FormatModel dm = model_of(pair.target);
  const FormatModel sm = model_of(pair.source);

  SurfaceWindow dst = choose_window(in, dm.bpp, nullptr);
  const Placement dst_at = choose_placement(in, false);
  const bool planes = sm.layout == Layout::kPlanes;
  SurfaceWindow src = choose_window(in, sm.bpp, &dst);
  Placement src_at[3] = {choose_placement(in, false), {}, {}};
  PlanarSource ps{};
  if (planes) {
    ps.width = src.width;
    ps.height = src.height;
    ps.luma_pitch = src.pitch;
    ps.x = src.x;
    ps.y = src.y;
    ps.dx = src.dx;
    ps.dy = src.dy;
    ps.u_pitch = in.pitch((static_cast<int64_t>(src.width) + 1) / 2);
    ps.v_pitch = in.chance(192) ? ps.u_pitch : in.pitch((static_cast<int64_t>(src.width) + 1) / 2);
    src_at[1] = choose_placement(in, true);
    src_at[2] = choose_placement(in, true);
  }

  // Requests that break a rule every converter shares must be rejected untouched, and
  // so must unscaled requests whose rectangles cannot match.
  bool rejected = window_breaks_shared_rules(dst_at.base_ok(), dst.width, dst.height, dst.pitch,
                                             dst.x, dst.y, dst.dx, dst.dy) ||
                  window_breaks_shared_rules(src_at[0].base_ok(), src.width, src.height, src.pitch,
                                             src.x, src.y, src.dx, src.dy) ||
                  (planes && (src_at[1].null || src_at[2].null));
  auto factor = [](int32_t d, int32_t s) {
    return d == s ? 1 : static_cast<int64_t>(d) == 2 * static_cast<int64_t>(s) ? 2 : 0;
  };
  if (pair.family == Family::kRgbToYuv && (dst.dx != src.dx || dst.dy != src.dy)) rejected = true;
  if (pair.family == Family::kYuvToYuv &&
      (factor(dst.dx, src.dx) == 0 || factor(dst.dy, src.dy) == 0)) {
    rejected = true;
  }

  // Surfaces whose extent passes 2^50 bytes cannot exist (and their offsets could
  // overflow the harness's arithmetic); such inputs are skipped.
  auto impossible = [](int32_t height, int32_t pitch) {
    return static_cast<int64_t>(height) * (pitch < 0 ? -static_cast<int64_t>(pitch) : pitch) >
           (int64_t{1} << 50);
  };
  if (!rejected && (impossible(dst.height, dst.pitch) || impossible(src.height, src.pitch))) {
    return 0;
  }

  // A destination whose rows overlap (a pitch shorter than its rows) is the caller's
  // fault and not detected: the library copies repeated rows with memcpy. Only its
  // rejection is fuzzed.
  const int64_t dst_row = static_cast<int64_t>(dst.width) * dm.bpp;
  if (!rejected && (dst.pitch < 0 ? -static_cast<int64_t>(dst.pitch) : dst.pitch) < dst_row) {
    return 0;
  }

  Side d, s;
  s.count = planes ? 3 : 1;
  {
    std::vector<Area> areas;
    const bool modelled = rejected || window_areas(dst, dm.layout, dm.bpp, areas);
    d.untouchable = !modelled;
    if (!lay(d, 0, !rejected && modelled, true, areas, dst_at, rng)) return 0;
  }
  if (planes) {
    const bool modelled = ps.luma_pitch > 0 && ps.u_pitch > 0 && ps.v_pitch > 0;
    s.untouchable = !modelled;
    const bool touch = !rejected && modelled;
    // The YUV-to-RGB path locates the first V row with the V pitch and steps it with
    // the U pitch; the YUV-to-YUV converters step each plane with its own.
    const int64_t v_step = pair.family == Family::kYuvToRgb ? ps.u_pitch : ps.v_pitch;
    const std::vector<Area> luma{
        {static_cast<int64_t>(ps.y) * ps.luma_pitch + ps.x, ps.luma_pitch, ps.dy, ps.dx}};
    const std::vector<Area> u{chroma_area(0, ps.u_pitch, ps.u_pitch, ps.x, ps.y, ps.dx, ps.dy)};
    const std::vector<Area> v{chroma_area(0, ps.v_pitch, v_step, ps.x, ps.y, ps.dx, ps.dy)};
    if (!lay(s, 0, touch, false, luma, src_at[0], rng) ||
        !lay(s, 1, touch, false, u, src_at[1], rng) ||
        !lay(s, 2, touch, false, v, src_at[2], rng)) {
      return 0;
    }
    ps.luma = src_at[0].null ? nullptr : static_cast<const uint8_t*>(s.buf[0].base());
    ps.u = src_at[1].null ? nullptr : static_cast<const uint8_t*>(s.buf[1].base());
    ps.v = src_at[2].null ? nullptr : static_cast<const uint8_t*>(s.buf[2].base());
  } else {
    std::vector<Area> areas;
    const bool modelled = rejected || window_areas(src, sm.layout, sm.bpp, areas);
    s.untouchable = !modelled;
    if (!lay(s, 0, !rejected && modelled, false, areas, src_at[0], rng)) return 0;
    src.base = src_at[0].null ? nullptr : s.buf[0].base();
  }
  dst.base = dst_at.null ? nullptr : d.buf[0].base();
  trace(pair, dst, planes ? nullptr : &src, planes ? &ps : nullptr);

  d.buf[0].arm();
  for (int32_t i = 0; i < s.count; ++i) s.buf[i].arm();
  const int32_t result = planes ? reinterpret_cast<PlanarConverterFn>(pair.fn)(dst, ps)
                                : reinterpret_cast<WindowConverterFn>(pair.fn)(dst, src);

  // Only the families that trim rectangles to the chroma grid may accept a request
  // and convert nothing (result 0).
  const bool trims = pair.family == Family::kRgbToYuv || pair.family == Family::kYuvToYuv;
  if (result != 0 && result != -1)
    fail("pair %d -> %d returned %d", pair.source, pair.target, result);
  if (rejected && result != -1) {
    fail("pair %d -> %d accepted geometry that breaks the shared rules (result %d)", pair.source,
         pair.target, result);
  }
  if ((d.untouchable || s.untouchable) && result == 0 && !trims) {
    fail("pair %d -> %d accepted a planar pitch that is not positive", pair.source, pair.target);
  }
  const bool all = result != 0 || d.untouchable;
  d.buf[0].expect_unchanged("destination", all);
  for (int32_t i = 0; i < s.count; ++i) s.buf[i].expect_unchanged("source", true);
  return 0;
}

}  // namespace
}  // namespace ckfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ckfuzz::force_level(data, size);
  ckfuzz::Input in(data, size);
  return ckfuzz::fuzz_one(in);
}
