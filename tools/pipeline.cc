// Conversion planning (breadth-first search over the registry) and execution.
// Builds on library.h for converters and frame.h for buffers.
#include "pipeline.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <tuple>

#include "error.h"
#include "library.h"

namespace tool {

namespace {

// A format id the registry does not know counts as not RGB, because find_format can return null.
bool is_rgb(ColorFormatId id) {
  const FormatInfo* f = find_format(id);
  return f != nullptr && f->rgb;
}

// Converters out of YUV apply the colour adjustments, except the plain copies
// (yv12_to_i420, nv12_to_i420).
bool converter_adjusts(ColorFormatId source, ColorFormatId target) {
  // Converters out of RGB never take the adjustments, so the search never marks the adjustment job
  // as done on such an edge.
  if (is_rgb(source)) return false;
  if (source == COLOR_FORMAT_NV12 && target == COLOR_FORMAT_I420) return false;
  if (source == COLOR_FORMAT_YV12 && target == COLOR_FORMAT_I420) return false;
  return true;
}

// Search state: the format held, and which of the three jobs are done.
struct State {
  ColorFormatId format;
  bool scaled, adjusted, sharpened;
  // Tuples compare member by member: format first, then the scaled, adjusted and sharpened flags.
  // The map ordering and the comparison with the goal both rest on this key.
  auto key() const { return std::make_tuple(format, scaled, adjusted, sharpened); }
  bool operator<(const State& o) const { return key() < o.key(); }
};

}  // namespace

// For example, a first step that scales and adjusts followed by a plain one gives "a (scaled,
// adjusted) -> b".
std::string Plan::describe() const {
  if (steps.empty()) return "(no conversion)";
  std::string s;
  for (const auto& st : steps) {
    if (!s.empty()) s += " -> ";
    s += st.name;
    std::string notes;
    if (st.scales) notes += "scaled";
    if (st.adjusts) notes += std::string(notes.empty() ? "" : ", ") + "adjusted";
    if (st.crops) notes += std::string(notes.empty() ? "" : ", ") + "cropped";
    if (!notes.empty()) s += " (" + notes + ")";
  }
  return s;
}

// True as soon as any step reads or writes RGB8, on either side of it.
bool Plan::uses_rgb8() const {
  for (const auto& st : steps) {
    if (st.source == COLOR_FORMAT_RGB8 || st.target == COLOR_FORMAT_RGB8) return true;
  }
  return false;
}

Plan plan_conversion(ColorFormatId source, int32_t width, int32_t height, const Request& request,
                     const std::string& subject) {
  Plan plan;
  ColorFormatId format = source;
  int32_t w = width, h = height;
  // The converter may be missing (fn null), so callers check fn before relying on a step built
  // here.
  auto convert_step = [&](ColorFormatId s, ColorFormatId t, bool scales, bool adjusts) {
    ConverterFn fn = lib::find_converter(s, t);
    return Step{Step::kConvert, s, t, fn, lib::converter_name(fn), scales, adjusts, false};
  };

  if (request.crop) {
    const auto [x, y, cw, ch] = *request.crop;
    // An exact crop is a plain tool copy, and the format stays the same.
    if (crop_is_exact(format, x, y)) {
      plan.steps.push_back(
          Step{Step::kCropCopy, format, format, nullptr, "crop", false, false, false});
    } else {
      // An odd origin splits chroma pairs: the library re-sites chroma while it copies
      // into i420. Other layouts become i420 first.
      if (format != COLOR_FORMAT_I420 && format != COLOR_FORMAT_YV12) {
        // This is checked before anything is pushed, so a failed plan leaves no partial steps
        // behind.
        if (!lib::find_converter(format, COLOR_FORMAT_I420)) {
          throw ToolError(subject,
                          "cannot crop " + format_name(format) +
                              " at an odd position: the library has no " + format_name(format) +
                              " to i420 conversion",
                          kExitUsage);
        }
        plan.steps.push_back(convert_step(format, COLOR_FORMAT_I420, false, false));
        format = COLOR_FORMAT_I420;
      }
      // The source is now I420 or YV12, and this converter both copies into I420 and reads the
      // crop rectangle.
      Step st = convert_step(format, COLOR_FORMAT_I420, false, false);
      if (!st.fn) {
        throw ToolError(subject,
                        "cannot crop at an odd position: the library has no " +
                            format_name(format) + " to i420 conversion",
                        kExitUsage);
      }
      st.crops = true;
      plan.steps.push_back(st);
      format = COLOR_FORMAT_I420;
    }
    // Later jobs see the cropped size, so a scale equal to the crop size is no scaling at all.
    w = cw;
    h = ch;
  }

  // A requested size equal to the current one needs no scaling. For example, a 640x360 crop with
  // --scale 640x360 gives need_scale false.
  const bool need_scale = request.scale && ((*request.scale)[0] != w || (*request.scale)[1] != h);
  // Jobs that were not asked for start as done, so the goal always has all three flags set.
  const State start{format, !need_scale, !request.adjusting(), !request.sharpen.has_value()};
  const State goal{request.target, true, true, true};

  // Breadth-first search; edges in a fixed order (tool steps, then targets by id, doing
  // the pending jobs as early as possible) so the same request always gives one chain.
  std::map<State, std::pair<State, Step>> came_from;
  std::deque<State> queue{start};
  came_from.emplace(start, std::make_pair(start, Step{}));
  // When the start already matches the goal, no search runs and the chain stays empty.
  bool found = start.key() == goal.key();
  while (!queue.empty() && !found) {
    const State cur = queue.front();
    queue.pop_front();
    std::vector<std::pair<State, Step>> next;
    // Only RGBA32 has a drop-alpha edge, and it changes nothing but the format.
    if (cur.format == COLOR_FORMAT_RGBA32) {
      next.push_back({State{COLOR_FORMAT_RGB32, cur.scaled, cur.adjusted, cur.sharpened},
                      Step{Step::kDropAlpha, COLOR_FORMAT_RGBA32, COLOR_FORMAT_RGB32, nullptr,
                           "drop alpha", false, false, false}});
    }
    // Sharpening exists only on I420, so a request with sharpening must pass through I420.
    if (cur.format == COLOR_FORMAT_I420 && !cur.sharpened) {
      next.push_back({State{cur.format, cur.scaled, cur.adjusted, true},
                      Step{Step::kSharpen, cur.format, cur.format, nullptr, "sharpen luma", false,
                           false, false}});
    }
    for (const auto& t : all_formats()) {
      // PLANES has no way out through converters.
      if (cur.format == COLOR_FORMAT_PLANES) break;
      ConverterFn fn = lib::find_converter(cur.format, t.id);
      if (fn == nullptr) continue;
      // Doing the job now (1) is tried before leaving it (0), so the edge that does a pending job
      // is found first. Scaling is allowed only onto RGB targets.
      for (int scale_now = 1; scale_now >= 0; --scale_now) {
        if (scale_now && (cur.scaled || !t.rgb)) continue;
        for (int adjust_now = 1; adjust_now >= 0; --adjust_now) {
          if (adjust_now && (cur.adjusted || !converter_adjusts(cur.format, t.id))) continue;
          const State n{t.id, cur.scaled || scale_now, cur.adjusted || adjust_now, cur.sharpened};
          next.push_back({n, Step{Step::kConvert, cur.format, t.id, fn, lib::converter_name(fn),
                                  scale_now != 0, adjust_now != 0, false}});
        }
      }
    }
    for (auto& [n, step] : next) {
      // Only the first discovery of a state is kept, so the order of `next` settles ties between
      // chains of equal length.
      if (came_from.count(n)) continue;
      came_from.emplace(n, std::make_pair(cur, step));
      // The search stops as soon as the goal is reached, and the goal itself is never queued.
      if (n.key() == goal.key()) {
        found = true;
        break;
      }
      queue.push_back(n);
    }
  }
  if (!found) {
    std::string what = format_name(format) + " to " + format_name(request.target);
    if (need_scale) what += " with scaling";
    if (request.adjusting()) what += " with colour adjustments";
    if (request.sharpen) what += " with sharpening";
    throw ToolError(subject, "the library has no conversion from " + what, kExitUsage);
  }
  std::vector<Step> chain;
  // This walks back from the goal through the recorded predecessors, inserting each step at the
  // front so the chain runs forward. The start is never looked up.
  for (State s = goal; s.key() != start.key();) {
    const auto& [prev, step] = came_from.at(s);
    chain.insert(chain.begin(), step);
    s = prev;
  }
  plan.steps.insert(plan.steps.end(), chain.begin(), chain.end());
  // The result takes the requested size only when scaling was needed, and the current (possibly
  // cropped) size otherwise.
  plan.width = need_scale ? (*request.scale)[0] : w;
  plan.height = need_scale ? (*request.scale)[1] : h;
  return plan;
}

namespace {

// A frame at least w x h holding `src` at its origin, edges replicated beyond it: room
// for a conversion whose even-sized rectangle reaches one past the picture.
Frame extended_copy(const Frame& src, int32_t w, int32_t h, const std::string& subject) {
  // Rows are copied with the source's row byte count, so w and h must be at least the source's
  // size. The caller passes the larger of the two.
  Frame out(make_layout(src.format(), w, h, subject));
  for (size_t i = 0; i < src.layout.planes.size(); ++i) {
    const PlaneLayout& sp = src.layout.planes[i];
    const PlaneLayout& dp = out.layout.planes[i];
    for (int32_t r = 0; r < sp.mem_rows; ++r) {
      std::memcpy(out.base() + dp.mem_offset + int64_t{r} * dp.mem_pitch,
                  src.base() + sp.mem_offset + int64_t{r} * sp.mem_pitch, sp.mem_row_bytes);
    }
  }
  // Everything beyond the source picture is filled from its edge pixels.
  replicate_edges(out, src.width(), src.height());
  return out;
}

// This returns an empty string when nothing is set. For example, a 1,1,100,50 crop and a 320x240
// scale give " with --crop 1,1,100,50, --scale 320x240".
std::string settings_text(const Request& r) {
  std::string s;
  auto add = [&](const std::string& part) { s += (s.empty() ? " with " : ", ") + part; };
  if (r.crop) {
    const auto [x, y, w, h] = *r.crop;
    add("--crop " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," +
        std::to_string(h));
  }
  if (r.scale)
    add("--scale " + std::to_string((*r.scale)[0]) + "x" + std::to_string((*r.scale)[1]));
  if (r.chroma_mode) add("--chroma-mode " + std::to_string(*r.chroma_mode));
  if (r.adjusting()) add("colour adjustments");
  return s;
}

// Any other id, including BT.601 itself, reads "BT.601".
const char* matrix_text(int32_t matrix) {
  return matrix == CK_MATRIX_BT709        ? "BT.709"
         : matrix == CK_MATRIX_BT2020_NCL ? "BT.2020"
         : matrix == CK_MATRIX_FCC        ? "FCC"
         : matrix == CK_MATRIX_SMPTE240M  ? "SMPTE 240M"
                                          : "BT.601";
}

}  // namespace

std::string ColorSpace::describe() const {
  return std::string(matrix_text(matrix)) +
         (range == CK_RANGE_FULL ? " full range" : " limited range");
}

ColorSpace choose_color_space(const ColorDescription& input, const std::string& matrix_choice,
                              const std::string& range_choice, int32_t w, int32_t h,
                              std::string* note) {
  static const std::map<std::string, int32_t> kChoices = {
      {"601", CK_MATRIX_BT601}, {"709", CK_MATRIX_BT709}, {"2020", CK_MATRIX_BT2020_NCL}};
  // What a decoder's names for the matrices mean to the library.
  static const std::map<std::string, int32_t> kInputNames = {
      {"bt601", CK_MATRIX_BT601},         {"bt709", CK_MATRIX_BT709},
      {"bt2020", CK_MATRIX_BT2020_NCL},   {"fcc", CK_MATRIX_FCC},
      {"smpte240m", CK_MATRIX_SMPTE240M},
  };
  ColorSpace cs;
  // The note is cleared first, so it stays empty unless a matrix is rejected below.
  if (note) note->clear();
  if (matrix_choice == "auto") {
    const auto named = kInputNames.find(input.matrix);
    if (named != kInputNames.end()) {
      cs.matrix = named->second;
    } else {
      // The size rule: 1280x720 and 1024x768 (height of at least 720) give BT.709, while 720x576
      // gives BT.601.
      cs.matrix = w >= 1280 || h >= 720 ? CK_MATRIX_BT709 : CK_MATRIX_BT601;
      // A note is written only when the input named a matrix and that name is missing from
      // kInputNames; a silent input gets no note.
      if (!input.matrix.empty() && note) {
        *note = "the input's matrix " + input.matrix + " is not one the library converts; using " +
                ColorSpace{cs.matrix, 0}.describe().substr(
                    0, 7 - (cs.matrix == CK_MATRIX_BT709 ? 1 : 1)) +
                " for its size (give --matrix to choose)";
      }
    }
  } else if (const auto it = kChoices.find(matrix_choice); it != kChoices.end()) {
    cs.matrix = it->second;
  } else {
    throw usage_error("--matrix", "'" + matrix_choice + "' is not 601, 709, 2020 or auto");
  }
  if (range_choice == "auto") {
    // With auto, the range follows the input's full_range flag.
    cs.range = input.full_range ? CK_RANGE_FULL : CK_RANGE_LIMITED;
  } else if (range_choice == "limited" || range_choice == "full") {
    cs.range = range_choice == "full" ? CK_RANGE_FULL : CK_RANGE_LIMITED;
  } else {
    throw usage_error("--range", "'" + range_choice + "' is not limited, full or auto");
  }
  return cs;
}

void Runner::set_color_space(const ColorSpace& space) {
  // Both contexts get the same colour space, and a refusal by either one is a usage error.
  if (CkSetColorSpace(context_.get(), space.matrix, space.range) != 0 ||
      CkSetColorSpace(adjusted_.get(), space.matrix, space.range) != 0) {
    throw ToolError(subject_, "the library refuses the colour space " + space.describe(),
                    kExitUsage);
  }
}

Runner::Runner(Plan plan, Request request, std::string subject)
    : plan_(std::move(plan)), request_(std::move(request)), subject_(std::move(subject)) {
  // One frame per step, kept between calls to run so their buffers can be reused.
  frames_.resize(plan_.steps.size());
  pool_ = std::make_unique<JobPool>(request_.threads);
  if (request_.sharpen) {
    // The filter builds its default response on its first call, replacing an earlier
    // sharpness setting; run it once on a flat plane (left unchanged) before setting it.
    std::vector<uint8_t> flat(32 * 16, 128);
    // The arguments are a 16-row, 32-wide plane with a pitch of 32, in the same height, width,
    // pitch order as the call in run.
    FilterPlaneUniform(flat.data(), 16, 32, 32, *request_.sharpen);
    SetSharpness(*request_.sharpen, 0);
  }
  context_.reset(CkContextClone(nullptr));
  if (!context_) throw ToolError(subject_, "out of memory for a conversion context");
  if (request_.chroma_mode) CkSetRgbToYuvChromaMode(context_.get(), *request_.chroma_mode);
  // This is cloned from context_ after the chroma mode is set, so the adjusted context inherits
  // that mode.
  adjusted_.reset(CkContextClone(context_.get()));
  if (!adjusted_) throw ToolError(subject_, "out of memory for a conversion context");
  CkSetColorAdjustments(adjusted_.get(), request_.adjust[0], request_.adjust[1], request_.adjust[2],
                        request_.adjust[3]);
}

const Frame& Runner::run(const Frame& input) {
  // cur follows the output of each step in turn and starts at the caller's frame.
  const Frame* cur = &input;
  int32_t w = input.width(), h = input.height();
  for (size_t i = 0; i < plan_.steps.size(); ++i) {
    const Step& st = plan_.steps[i];
    Frame& out = frames_[i];
    switch (st.kind) {
      case Step::kCropCopy: {
        const auto [x, y, cw, ch] = *request_.crop;
        out = crop_copy(*cur, x, y, cw, ch);
        break;
      }
      case Step::kDropAlpha: {
        // The bytes are copied unchanged and only the layout is relabelled as RGB32 of the same
        // size.
        out = *cur;
        out.layout = make_layout(COLOR_FORMAT_RGB32, cur->width(), cur->height(), subject_);
        break;
      }
      case Step::kSharpen: {
        out = *cur;
        const PlaneLayout& luma = out.layout.planes[0];
        // An unsupported size leaves the frame as copied, unsharpened. The warning is printed once
        // per runner.
        if (out.width() > 4096 || out.height() < 16) {
          if (!warned_filter_) {
            std::fprintf(stderr,
                         "chromakit: %s: note: the post-filter needs a width up to 4096 and a "
                         "height of at least 16; not sharpened\n",
                         subject_.c_str());
            warned_filter_ = true;
          }
          break;
        }
        FilterPlaneUniform(out.base() + luma.mem_offset, out.height(), out.width(), luma.mem_pitch,
                           *request_.sharpen);
        // The padding is refilled from the filtered picture so it matches the new edge pixels.
        replicate_edges(out, out.width(), out.height());
        break;
      }
      case Step::kConvert: {
        const bool rgb_target = is_rgb(st.target);
        // Only the scaling step produces the plan's size; every other step keeps the current size.
        int32_t dw = st.scales ? plan_.width : w, dh = st.scales ? plan_.height : h;
        int32_t sx = 0, sy = 0;
        if (st.crops) {
          sx = (*request_.crop)[0];
          sy = (*request_.crop)[1];
          dw = (*request_.crop)[2];
          dh = (*request_.crop)[3];
        }
        Layout layout = make_layout(st.target, dw, dh, subject_);
        // The buffer is replaced only when it does not match, so repeated frames of one size reuse
        // memory.
        if (out.mem.size() != static_cast<size_t>(layout.mem_bytes) || out.format() != st.target ||
            out.width() != dw || out.height() != dh) {
          out = Frame(layout);
        }
        // The adjustments apply on one step only; the tables of both contexts were built
        // once, up front.
        CkContext* const ctx = st.adjusts ? adjusted_.get() : context_.get();
        SurfaceWindow dst, src;
        int32_t valid_w = dw, valid_h = dh;
        if (rgb_target) {
          // RGB targets read exactly the w x h picture of the source.
          dst = out.picture_window();
          src = cur->window(0, 0, w, h);
        } else if (st.crops) {
          // The library copies even-sized rectangles: convert the whole padded result.
          // When that reaches past the source surface (an odd origin near the right or
          // bottom edge), convert from a copy with the edges replicated one further.
          const int32_t need_w = sx + out.layout.surface_width;
          const int32_t need_h = sy + out.layout.surface_height;
          if (need_w > cur->layout.surface_width || need_h > cur->layout.surface_height) {
            // extended_ is a member, so the source it holds outlives this step.
            extended_ = extended_copy(*cur, std::max(need_w, cur->width()),
                                      std::max(need_h, cur->height()), subject_);
            cur = &extended_;
          }
          dst = out.padded_window();
          src = cur->window(sx, sy, out.layout.surface_width, out.layout.surface_height);
        } else {
          // 4:2:0 and 4:2:2 targets convert whole 2 x 2 blocks: use the padded surfaces.
          dst = out.padded_window();
          src = cur->padded_window();
        }
        // The conversion is split into the pool's bands, which JobPool::run_jobs executes.
        const int32_t status = CkConvertThreaded(ctx, st.target, st.source, dst, src,
                                                 pool_->bands(), &JobPool::run_jobs, pool_.get());
        if (status != 0) {
          throw ToolError(subject_,
                          "the library cannot convert this " + std::to_string(cur->width()) + "x" +
                              std::to_string(cur->height()) + " " + format_name(st.source) +
                              " picture to " + format_name(st.target) + settings_text(request_),
                          kExitUsage);
        }
        // When the surface is padded past the picture (say dw 101 on a 102-wide surface), the
        // padding is refilled from the picture's edges.
        if (valid_w != out.layout.surface_width || valid_h != out.layout.surface_height) {
          replicate_edges(out, valid_w, valid_h);
        }
        break;
      }
    }
    // The next step reads this step's output.
    cur = &out;
    w = cur->width();
    h = cur->height();
  }
  // With no steps, this is the caller's input frame itself.
  return *cur;
}

}  // namespace tool
