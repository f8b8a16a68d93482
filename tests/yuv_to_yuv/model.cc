// The reference model: one destination sample at a time, straight from the rules.
#include "model.h"

#include <algorithm>
#include <cstddef>

#include "color/adjust.h"

namespace ck::model {
namespace {

// ---- Reading the source ------------------------------------------------------

struct Reader {
  const Source& s;

  const uint8_t* window_base() const { return static_cast<const uint8_t*>(s.window.base); }
  ptrdiff_t plane_bytes() const {
    return static_cast<ptrdiff_t>(s.window.height) * s.window.pitch;
  }

  uint8_t luma(int64_t col, int64_t row) const {
    if (s.kind == SrcKind::kPlanes) return s.planes.luma[row * s.planes.luma_pitch + col];
    return window_base()[row * s.window.pitch + col];
  }
  // Chroma sample (col, row) of the 4:2:0 grid; u selects the U component.
  uint8_t chroma(bool u, int64_t col, int64_t row) const {
    const ptrdiff_t q = s.window.pitch;
    switch (s.kind) {
      case SrcKind::kPlanes:
        return u ? s.planes.u[row * s.planes.u_pitch + col]
                 : s.planes.v[row * s.planes.v_pitch + col];
      case SrcKind::kI420:  // U after luma, V a quarter plane later
        return window_base()[plane_bytes() + (u ? 0 : plane_bytes() / 4) + row * (q / 2) + col];
      case SrcKind::kYv12:  // V after luma, U a quarter plane later
        return window_base()[plane_bytes() + (u ? plane_bytes() / 4 : 0) + row * (q / 2) + col];
      case SrcKind::kNv12:  // one plane of U,V byte pairs with the luma pitch
        return window_base()[plane_bytes() + row * q + 2 * col + (u ? 0 : 1)];
    }
    return 0;
  }
  bool null_base() const {
    if (s.kind == SrcKind::kPlanes) {
      return s.planes.luma == nullptr || s.planes.u == nullptr || s.planes.v == nullptr;
    }
    return s.window.base == nullptr;
  }
  SurfaceWindow luma_window() const {
    if (s.kind != SrcKind::kPlanes) return s.window;
    const PlanarSource& p = s.planes;
    return {const_cast<uint8_t*>(p.luma), p.width, p.height, p.luma_pitch, p.x, p.y, p.dx, p.dy};
  }
  // Pitches of the U and V planes, as the converters see them.
  int64_t u_pitch() const {
    if (s.kind == SrcKind::kPlanes) return s.planes.u_pitch;
    return s.kind == SrcKind::kNv12 ? s.window.pitch : s.window.pitch / 2;
  }
  int64_t v_pitch() const {
    if (s.kind == SrcKind::kPlanes) return s.planes.v_pitch;
    return s.kind == SrcKind::kNv12 ? s.window.pitch : s.window.pitch / 2;
  }
};

// ---- Colour mapping ----------------------------------------------------------

bool adjusting() {
  return brightness_active != 0 || contrast_active != 0 || saturation_active != 0 ||
         hue_active != 0;
}
uint8_t map_luma(uint8_t y, bool adjust) {
  return adjust ? static_cast<uint8_t>(y_adjusted[y]) : y;
}
void map_chroma(uint8_t u, uint8_t v, bool adjust, uint8_t& u_out, uint8_t& v_out) {
  if (!adjust) {
    u_out = u;
    v_out = v;
  } else if (hue_active == 0) {
    u_out = static_cast<uint8_t>(u_adjusted[u]);
    v_out = static_cast<uint8_t>(v_adjusted[v]);
  } else {
    u_out = static_cast<uint8_t>(std::clamp(u_adjusted[u] + u_from_v_hue[v], 0, 255));
    v_out = static_cast<uint8_t>(std::clamp(v_adjusted[v] + v_from_u_hue[u], 0, 255));
  }
}

// ---- Geometry ----------------------------------------------------------------

bool multiple_of_4(int64_t v) { return v % 4 == 0; }

bool window_ok(const SurfaceWindow& w) {
  if (w.width < 1 || w.height < 1) return false;
  if (w.x < 0 || w.y < 0 || w.dx < 1 || w.dy < 1) return false;
  return int64_t{w.x} + w.dx <= w.width && int64_t{w.y} + w.dy <= w.height;
}

// 1 or 2, or 0 when the destination length is neither the source length nor twice it.
int factor(int64_t d, int64_t s) { return d == s ? 1 : d == 2 * s ? 2 : 0; }

struct Axis {
  int64_t dp, ds, sp, ss;
};
// The destination's parity decides: odd start moves on one (the source by f), odd
// length drops one (the source f). False when a length is no longer positive.
bool align(Axis& a, int f) {
  if (a.dp % 2 == 1) {
    a.dp += 1;
    a.ds -= 1;
    a.sp += f;
    a.ss -= f;
  }
  if (a.ds % 2 == 1) {
    a.ds -= 1;
    a.ss -= f;
  }
  return a.ds > 0 && a.ss > 0;
}

// ---- Destination addressing ----------------------------------------------------

uint8_t* dst_bytes(const SurfaceWindow& d) { return static_cast<uint8_t*>(d.base); }

// Planar destination sample addresses in a one-buffer I420 or YV12 destination.
uint8_t* dst_luma(const SurfaceWindow& d, int64_t col, int64_t row) {
  return dst_bytes(d) + row * d.pitch + col;
}
uint8_t* dst_chroma(const SurfaceWindow& d, DstKind kind, bool u, int64_t col, int64_t row) {
  const int64_t plane = int64_t{d.height} * d.pitch;
  const bool first = (kind == DstKind::kI420) == u;  // I420: U first; YV12: V first
  return dst_bytes(d) + plane + (first ? 0 : plane / 4) + row * (d.pitch / 2) + col;
}

// ---- The two kinds of output ---------------------------------------------------

// One re-sited chroma sample of component u at destination chroma (c, r), n x m
// samples in all, source chroma origin (cx, cy), siting from the source parity.
uint8_t resited(const Reader& in, bool u, bool odd_col, bool odd_row, int64_t cx, int64_t cy,
                int64_t c, int64_t r, int64_t n, int64_t m) {
  auto s = [&](int64_t dc, int64_t dr) { return int{in.chroma(u, cx + c + dc, cy + r + dr)}; };
  const bool last_col = c == n - 1, last_row = r == m - 1;
  if (!odd_col && !odd_row) return static_cast<uint8_t>(s(0, 0));
  if (odd_col && !odd_row) {
    if (last_col) return static_cast<uint8_t>(s(0, 0));
    return static_cast<uint8_t>((s(0, 0) + s(1, 0) + 1) / 2);
  }
  if (!odd_col && odd_row) {
    if (last_row) return static_cast<uint8_t>(s(0, 0));
    return static_cast<uint8_t>((s(0, 0) + s(0, 1) + 1) / 2);
  }
  if (last_col && last_row) return static_cast<uint8_t>(s(0, 0));
  if (last_col) return static_cast<uint8_t>((s(0, 0) + s(0, 1) + 1) / 2);
  if (last_row) return static_cast<uint8_t>((s(0, 0) + s(1, 0) + 1) / 2);
  return static_cast<uint8_t>((s(0, 0) + s(1, 0) + s(0, 1) + s(1, 1) + 2) / 4);
}

void planar_output(const Reader& in, DstKind kind, const SurfaceWindow& d, int64_t xd, int64_t yd,
                   int64_t xs, int64_t ys, int64_t w, int64_t h, bool adjust) {
  for (int64_t r = 0; r < h; ++r) {
    for (int64_t c = 0; c < w; ++c) {
      *dst_luma(d, xd + c, yd + r) = map_luma(in.luma(xs + c, ys + r), adjust);
    }
  }
  const bool odd_col = xs % 2 == 1, odd_row = ys % 2 == 1;
  const int64_t n = w / 2, m = h / 2;
  for (int64_t r = 0; r < m; ++r) {
    for (int64_t c = 0; c < n; ++c) {
      const uint8_t u = resited(in, true, odd_col, odd_row, xs / 2, ys / 2, c, r, n, m);
      const uint8_t v = resited(in, false, odd_col, odd_row, xs / 2, ys / 2, c, r, n, m);
      uint8_t mu, mv;
      map_chroma(u, v, adjust, mu, mv);
      *dst_chroma(d, kind, true, xd / 2 + c, yd / 2 + r) = mu;
      *dst_chroma(d, kind, false, xd / 2 + c, yd / 2 + r) = mv;
    }
  }
}

void packed_output(const Reader& in, DstKind kind, const SurfaceWindow& d, int64_t xd, int64_t yd,
                   int64_t xs, int64_t ys, int64_t w, int64_t h, bool adjust) {
  uint8_t* top = dst_bytes(d);
  if (d.pitch < 0) top += int64_t{d.height - 1} * -int64_t{d.pitch};
  for (int64_t k = 0; k < h; ++k) {
    uint8_t* row = top + (yd + k) * d.pitch + 2 * xd;
    for (int64_t i = 0; i < w / 2; ++i) {
      const uint8_t y0 = map_luma(in.luma(xs + 2 * i, ys + k), adjust);
      const uint8_t y1 = map_luma(in.luma(xs + 2 * i + 1, ys + k), adjust);
      uint8_t u, v;
      map_chroma(in.chroma(true, xs / 2 + i, (ys + k) / 2),
                 in.chroma(false, xs / 2 + i, (ys + k) / 2), adjust, u, v);
      const uint8_t yuy2[4] = {y0, u, y1, v};
      const uint8_t uyvy[4] = {u, y0, v, y1};
      for (int b = 0; b < 4; ++b) row[4 * i + b] = kind == DstKind::kYuy2 ? yuy2[b] : uyvy[b];
    }
  }
}

}  // namespace

int32_t convert(Rule rule, DstKind dst_kind, const SurfaceWindow& dst, const Source& src) {
  const Reader in{src};
  if (dst.base == nullptr || in.null_base()) return -1;
  const SurfaceWindow sl = in.luma_window();
  // Rectangle checks.
  if (!multiple_of_4(reinterpret_cast<uintptr_t>(dst.base)) || !multiple_of_4(dst.pitch) ||
      !multiple_of_4(reinterpret_cast<uintptr_t>(sl.base)) || !multiple_of_4(sl.pitch)) {
    return -1;
  }
  if (!window_ok(dst) || !window_ok(sl)) return -1;
  const int fx = factor(dst.dx, sl.dx), fy = factor(dst.dy, sl.dy);
  if (fx == 0 || fy == 0) return -1;

  Axis ax{dst.x, dst.dx, sl.x, sl.dx};
  Axis ay{dst.y, dst.dy, sl.y, sl.dy};
  if (!align(ax, fx)) return 0;
  const bool planar = rule != Rule::kPacked;
  if (planar && !align(ay, fy)) return 0;

  // Converter checks.
  const bool chroma_pitches_ok = in.u_pitch() > 0 && in.v_pitch() > 0;
  if (planar) {
    if (dst.pitch <= 0 || sl.pitch <= 0 || !chroma_pitches_ok || fx != 1 || fy != 1) return -1;
    const bool even_only = rule == Rule::kAdjustEven || rule == Rule::kSplitEven;
    if (even_only && (ax.sp % 2 == 1 || ay.sp % 2 == 1)) return -1;
  } else {
    if (ax.sp % 2 == 1) return -1;
    if (sl.pitch <= 0 || !chroma_pitches_ok || fx != 1 || fy != 1) return -1;
  }

  const bool adjust =
      adjusting() && rule != Rule::kCopyResite && rule != Rule::kSplitEven;
  if (planar) {
    planar_output(in, dst_kind, dst, ax.dp, ay.dp, ax.sp, ay.sp, ax.ds, ay.ds, adjust);
  } else {
    packed_output(in, dst_kind, dst, ax.dp, dst.y, ax.sp, sl.y, ax.ds, dst.dy, adjust);
  }
  return 0;
}

}  // namespace ck::model
