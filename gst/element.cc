// chromakitconvert: caps negotiation over the library's conversions, properties, and
// the per-frame call into the element's engine. Builds on engine.h and GStreamer's
// video filter base class.
#include "element.h"

#include <gst/video/gstvideofilter.h>
#include <gst/video/video.h>

#include <algorithm>
#include <string>

#include "bands.h"
#include "engine.h"

// Declares the element's own debug category; defining GST_CAT_DEFAULT below makes the GST_DEBUG
// and GST_INFO_OBJECT calls in this file log to it.
GST_DEBUG_CATEGORY_STATIC(ck_gst_convert_debug);
#define GST_CAT_DEFAULT ck_gst_convert_debug

// Instance data of chromakitconvert. The engine and band runner are created in ck_gst_convert_init
// and deleted in finalize. The property fields are read and written only under the object lock,
// because set_property runs on the application's thread while transform_frame runs on the
// streaming thread.
struct _CkGstConvert {
  GstVideoFilter parent;
  ckgst::Engine* engine;
  ckgst::BandRunner* bands;
  // Properties, in GStreamer's terms (videobalance's ranges); read under the object lock.
  gdouble brightness, contrast, saturation, hue, sharpness;
  // Property ranges are 0..kMaxThreads; thread_count turns this into the runner's thread count on
  // each frame.
  guint n_threads;  // 0: one per processor
  // Set by set_property and set_info, and cleared by snapshot. It tells the next transform_frame
  // to push the properties into the engine's settings.
  gboolean settings_changed;
  // What set_info planned: equal caps, and which settings change the picture.
  gboolean same_caps, reads_adjustments, reads_sharpness;
};

// Also defines ck_gst_convert_parent_class, which transform, sink_event, query and finalize chain
// up through.
G_DEFINE_TYPE(CkGstConvert, ck_gst_convert, GST_TYPE_VIDEO_FILTER)

namespace {

// Property ids start at 1, so PROP_0 fills the id 0 that GObject does not allow.
enum { PROP_0, PROP_BRIGHTNESS, PROP_CONTRAST, PROP_SATURATION, PROP_HUE, PROP_SHARPNESS, PROP_N_THREADS };

// Threads per frame for the n-threads property (0: one per processor).
int32_t thread_count(guint n_threads) {
  // With 0, the processor count decides. The min below matters only on that path, since the
  // property itself stops at kMaxThreads; for example, 0 on a 96-processor machine gives 64.
  const guint n = n_threads == 0 ? g_get_num_processors() : n_threads;
  return static_cast<int32_t>(std::min<guint>(n, ckgst::BandRunner::kMaxThreads));
}

// GStreamer format names of every layout the element handles.
GstCaps* template_caps() {
  // Builds a GST_TYPE_LIST of format names by walking all_formats() up to its null terminator. The
  // result is used as the caps of both pad templates.
  GValue list = G_VALUE_INIT;
  g_value_init(&list, GST_TYPE_LIST);
  for (const ckgst::Format* const* f = ckgst::all_formats(); *f != nullptr; ++f) {
    GValue v = G_VALUE_INIT;
    g_value_init(&v, G_TYPE_STRING);
    g_value_set_string(&v, gst_video_format_to_string((*f)->gst));
    gst_value_list_append_and_take_value(&list, &v);
  }
  // Any size from 1x1 upwards and any framerate from 0/1; only the format field limits what the
  // templates accept.
  GstCaps* caps = gst_caps_new_simple("video/x-raw", "width", GST_TYPE_INT_RANGE, 1, G_MAXINT, "height",
                                      GST_TYPE_INT_RANGE, 1, G_MAXINT, "framerate", GST_TYPE_FRACTION_RANGE,
                                      0, 1, G_MAXINT, 1, nullptr);
  // gst_caps_set_value copies the list, so the local list is unset afterwards.
  gst_caps_set_value(caps, "format", &list);
  g_value_unset(&list);
  return caps;
}

// The formats a structure names (one string or a list), as library formats.
template <class Fn>
void for_each_format(const GstStructure* s, Fn&& fn) {
  // A structure without a format field stands for every format, so fn sees each library format
  // once.
  const GValue* v = gst_structure_get_value(s, "format");
  if (v == nullptr) {
    for (const ckgst::Format* const* f = ckgst::all_formats(); *f != nullptr; ++f) fn(**f);
    return;
  }
  auto one = [&](const GValue* item) {
    // Strings GStreamer does not know, or formats the library does not have, are skipped instead
    // of failing the whole structure.
    if (!G_VALUE_HOLDS_STRING(item)) return;
    const ckgst::Format* f = ckgst::find_format(gst_video_format_from_string(g_value_get_string(item)));
    if (f != nullptr) fn(*f);
  };
  if (GST_VALUE_HOLDS_LIST(v)) {
    for (guint i = 0; i < gst_value_list_get_size(v); ++i) one(gst_value_list_get_value(v, i));
  } else {
    one(v);
  }
}

// Appends a format name only if it is not already in the list. Several input formats usually reach
// the same output format, and without this check the caps would repeat names.
void append_format(GValue* list, const ckgst::Format& f) {
  const char* name = gst_video_format_to_string(f.gst);
  for (guint i = 0; i < gst_value_list_get_size(list); ++i)
    if (g_strcmp0(g_value_get_string(gst_value_list_get_value(list, i)), name) == 0) return;
  GValue v = G_VALUE_INIT;
  g_value_init(&v, G_TYPE_STRING);
  g_value_set_string(&v, name);
  gst_value_list_append_and_take_value(list, &v);
}

// A copy of s with the given formats, without the fields a format change invalidates,
// and with any size when scaled.
GstStructure* other_side(const GstStructure* s, GValue* formats, bool any_size) {
  GstStructure* o = gst_structure_copy(s);
  gst_structure_set_value(o, "format", formats);
  // Colorimetry and chroma siting describe the old format, so leaving them would pin the converted
  // side to values it may not support.
  gst_structure_remove_fields(o, "colorimetry", "chroma-site", nullptr);
  if (any_size) {
    // Scaled pairs allow any output size; fixate_caps later brings it as close as it can to the
    // input's size.
    gst_structure_set(o, "width", GST_TYPE_INT_RANGE, 1, G_MAXINT, "height", GST_TYPE_INT_RANGE, 1, G_MAXINT,
                      nullptr);
    // The picture keeps its display shape only if the aspect can change with the size.
    if (gst_structure_has_field(o, "pixel-aspect-ratio"))
      gst_structure_set(o, "pixel-aspect-ratio", GST_TYPE_FRACTION_RANGE, 1, G_MAXINT, G_MAXINT, 1, nullptr);
  }
  return o;
}

// Caps on the other side of the element: first the same caps (a passthrough), then
// every format the library converts to (or from), scaled ones at any size.
GstCaps* transform_caps(GstBaseTransform*, GstPadDirection direction, GstCaps* caps, GstCaps* filter) {
  // The order of the merged structures sets the preference: the input structure itself first (a
  // passthrough), then formats at the same size, then scaled formats.
  GstCaps* result = gst_caps_new_empty();
  for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
    const GstStructure* s = gst_caps_get_structure(caps, i);
    GstCapsFeatures* features = gst_caps_get_features(caps, i);
    // Only system-memory caps are transformed; structures with any other features add nothing to
    // the result.
    if (!gst_caps_features_is_equal(features, GST_CAPS_FEATURES_MEMORY_SYSTEM_MEMORY)) continue;
    GValue scaled = G_VALUE_INIT, fixed = G_VALUE_INIT;
    g_value_init(&scaled, GST_TYPE_LIST);
    g_value_init(&fixed, GST_TYPE_LIST);
    for_each_format(s, [&](const ckgst::Format& here) {
      for (const ckgst::Format* const* f = ckgst::all_formats(); *f != nullptr; ++f) {
        // On the sink side the given caps are the input and each library format is a candidate
        // output; on the src side the roles swap. Each pair is then sorted into scaled or fixed by
        // pair_scales.
        const ckgst::Format& in = direction == GST_PAD_SINK ? here : **f;
        const ckgst::Format& out = direction == GST_PAD_SINK ? **f : here;
        if (!ckgst::pair_supported(in, out)) continue;
        append_format(ckgst::pair_scales(in, out) ? &scaled : &fixed, **f);
      }
    });
    // A structure is offered unchanged only when the library can do something with one of its
    // formats. Caps with no supported format at all yield no structure.
    bool known = gst_value_list_get_size(&scaled) + gst_value_list_get_size(&fixed) > 0;
    if (known) result = gst_caps_merge_structure(result, gst_structure_copy(s));
    if (gst_value_list_get_size(&fixed) > 0)
      result = gst_caps_merge_structure(result, other_side(s, &fixed, false));
    if (gst_value_list_get_size(&scaled) > 0)
      result = gst_caps_merge_structure(result, other_side(s, &scaled, true));
    g_value_unset(&scaled);
    g_value_unset(&fixed);
  }
  if (filter != nullptr) {
    // INTERSECT_FIRST keeps the filter's order of preference rather than this element's.
    GstCaps* both = gst_caps_intersect_full(filter, result, GST_CAPS_INTERSECT_FIRST);
    gst_caps_unref(result);
    result = both;
  }
  GST_DEBUG("transformed %" GST_PTR_FORMAT " into %" GST_PTR_FORMAT, static_cast<void*>(caps),
            static_cast<void*>(result));
  return result;
}

// Caps as text, for error messages.
std::string caps_text(const GstCaps* caps) {
  // The downstream peer query in sink_event may return null, so null gets a readable placeholder.
  if (caps == nullptr) return "(none)";
  gchar* text = gst_caps_to_string(caps);
  std::string s = text;
  g_free(text);
  return s;
}

bool is_yuv(const GstStructure* s) {
  // Needs a single format string. A list, a missing field or a format unknown to the library
  // counts as not YUV.
  const char* name = gst_structure_get_string(s, "format");
  const ckgst::Format* f = name != nullptr ? ckgst::find_format(gst_video_format_from_string(name)) : nullptr;
  return f != nullptr && !f->rgb;
}

// Prefers the input caps themselves; otherwise the input's size and format where the
// other side allows them, and for YUV to YUV the input's colorimetry (the library
// does not convert between colour spaces there).
GstCaps* fixate_caps(GstBaseTransform*, GstPadDirection, GstCaps* caps, GstCaps* othercaps) {
  // If the other side can carry the input caps as they are, those win and the element can run as a
  // passthrough.
  GstCaps* same = gst_caps_intersect(othercaps, caps);
  if (!gst_caps_is_empty(same)) {
    gst_caps_unref(othercaps);
    return gst_caps_fixate(same);
  }
  gst_caps_unref(same);
  // Otherwise only the first structure of othercaps is fixated; transform_caps put the same-size
  // formats before the scaled ones, so those are tried first.
  othercaps = gst_caps_truncate(othercaps);
  othercaps = gst_caps_make_writable(othercaps);
  const GstStructure* in = gst_caps_get_structure(caps, 0);
  GstStructure* out = gst_caps_get_structure(othercaps, 0);
  gint w = 0, h = 0;
  // Width and height go to the value nearest the input's; for a same-size structure that is the
  // input's exact size.
  if (gst_structure_get_int(in, "width", &w)) gst_structure_fixate_field_nearest_int(out, "width", w);
  if (gst_structure_get_int(in, "height", &h)) gst_structure_fixate_field_nearest_int(out, "height", h);
  if (const char* fmt = gst_structure_get_string(in, "format")) gst_structure_fixate_field_string(out, "format", fmt);
  const GValue* par = gst_structure_get_value(in, "pixel-aspect-ratio");
  if (par != nullptr && GST_VALUE_HOLDS_FRACTION(par))
    gst_structure_fixate_field_nearest_fraction(out, "pixel-aspect-ratio", gst_value_get_fraction_numerator(par),
                                                gst_value_get_fraction_denominator(par));
  gst_structure_fixate_field_string(out, "format", gst_structure_get_string(out, "format"));
  // other_side removed colorimetry, so a YUV output lacks it unless downstream asked for one.
  // Copying the input's fields keeps set_info's check that YUV to YUV keeps its colour space.
  if (is_yuv(in) && is_yuv(out) && !gst_structure_has_field(out, "colorimetry")) {
    for (const char* field : {"colorimetry", "chroma-site"}) {
      const GValue* v = gst_structure_get_value(in, field);
      if (v != nullptr) gst_structure_set_value(out, field, v);
    }
  }
  return gst_caps_fixate(othercaps);
}

// H.273 matrix of a GStreamer colour matrix (0 when the library has no such matrix).
int32_t h273_matrix(GstVideoColorMatrix m) {
  // Any matrix not listed returns 0. set_info's set_color_space call then decides whether the
  // library accepts it, and a refusal becomes a negotiation error naming the colorimetry.
  switch (m) {
    case GST_VIDEO_COLOR_MATRIX_BT709: return 1;
    case GST_VIDEO_COLOR_MATRIX_FCC: return 4;
    case GST_VIDEO_COLOR_MATRIX_BT601: return 6;
    case GST_VIDEO_COLOR_MATRIX_SMPTE240M: return 7;
    case GST_VIDEO_COLOR_MATRIX_BT2020: return 9;
    default: return 0;
  }
}

// The colour space of a YUV picture from its colorimetry; an unknown matrix or range
// is GStreamer's default for the picture's size.
ckgst::ColorSpace color_space(const GstVideoInfo* info) {
  GstVideoColorimetry c = GST_VIDEO_INFO_COLORIMETRY(info);
  if (c.matrix == GST_VIDEO_COLOR_MATRIX_UNKNOWN || c.range == GST_VIDEO_COLOR_RANGE_UNKNOWN) {
    // gst_video_info_set_format fills in the default colorimetry for the format and size. Only the
    // unknown parts are taken from it; a known matrix or range is kept.
    GstVideoInfo defaults;
    gst_video_info_set_format(&defaults, GST_VIDEO_INFO_FORMAT(info), GST_VIDEO_INFO_WIDTH(info),
                              GST_VIDEO_INFO_HEIGHT(info));
    if (c.matrix == GST_VIDEO_COLOR_MATRIX_UNKNOWN) c.matrix = defaults.colorimetry.matrix;
    if (c.range == GST_VIDEO_COLOR_RANGE_UNKNOWN) c.range = defaults.colorimetry.range;
  }
  // The range becomes 1 for full range (0..255) and 0 for every other range.
  return ckgst::ColorSpace{h273_matrix(c.matrix), c.range == GST_VIDEO_COLOR_RANGE_0_255 ? 1 : 0};
}

// The element's settings in the library's terms, from its properties.
void snapshot(CkGstConvert* self, ckgst::Adjustments* a, float* sharpness) {
  // Reads all properties under one lock and clears settings_changed under the same lock. A
  // property set after this point raises the flag again, so the next frame picks it up.
  GST_OBJECT_LOCK(self);
  a->brightness = static_cast<float>(self->brightness);
  // The properties treat 1 as neutral for contrast and saturation, while the library treats 0 as
  // neutral; a contrast of 1.5 becomes 0.5.
  a->contrast = static_cast<float>(self->contrast - 1.0);
  a->saturation = static_cast<float>(self->saturation - 1.0);
  a->hue = static_cast<float>(self->hue);
  *sharpness = static_cast<float>(self->sharpness);
  self->settings_changed = FALSE;
  GST_OBJECT_UNLOCK(self);
}

// A passthrough when the caps are equal and no setting changes the picture.
void update_passthrough(CkGstConvert* self) {
  // Repeats snapshot's conversion without clearing settings_changed, because only the passthrough
  // decision is made here and transform_frame still has to push the values into the engine.
  ckgst::Adjustments a;
  float sharpness;
  GST_OBJECT_LOCK(self);
  a.brightness = static_cast<float>(self->brightness);
  a.contrast = static_cast<float>(self->contrast - 1.0);
  a.saturation = static_cast<float>(self->saturation - 1.0);
  a.hue = static_cast<float>(self->hue);
  sharpness = static_cast<float>(self->sharpness);
  const bool same = self->same_caps;
  // A setting counts only if the planned conversion reads it. For example, sharpness on a pair
  // that never reads it does not stop a passthrough.
  const bool effect = (self->reads_adjustments && !a.neutral()) || (self->reads_sharpness && sharpness != 0.0f);
  GST_OBJECT_UNLOCK(self);
  GstBaseTransform* trans = GST_BASE_TRANSFORM(self);
  const bool passthrough = same && !effect;
  // The src pad is reconfigured only when passthrough actually flips, so repeated property sets
  // with no effect cause no renegotiation.
  if (passthrough != static_cast<bool>(gst_base_transform_is_passthrough(trans))) {
    gst_base_transform_set_passthrough(trans, passthrough);
    gst_base_transform_reconfigure_src(trans);
  }
}

// Called by the video filter base class once per caps. It prepares the engine for the format pair
// and sizes and picks the colour space; any failure is reported as a negotiation error naming both
// caps.
gboolean set_info(GstVideoFilter* filter, GstCaps* incaps, GstVideoInfo* in_info, GstCaps* outcaps,
                  GstVideoInfo* out_info) {
  CkGstConvert* self = CK_GST_CONVERT(filter);
  const ckgst::Format* in = ckgst::find_format(GST_VIDEO_INFO_FORMAT(in_info));
  const ckgst::Format* out = ckgst::find_format(GST_VIDEO_INFO_FORMAT(out_info));
  std::string why = "format unknown to the library";
  // prepare returns an empty string on success and otherwise the reason it refused. If either
  // format is unknown, the default reason above stands.
  if (in != nullptr && out != nullptr)
    why = self->engine->prepare(*in, GST_VIDEO_INFO_WIDTH(in_info), GST_VIDEO_INFO_HEIGHT(in_info), *out,
                                GST_VIDEO_INFO_WIDTH(out_info), GST_VIDEO_INFO_HEIGHT(out_info));
  // RGB to RGB has no YUV side, so no colour space is set. The in and out pointers are non-null
  // here, because the reason is still empty only after prepare ran.
  if (why.empty() && !(in->rgb && out->rgb)) {
    // The colour space of the YUV side: the input's, or the output's for RGB to YUV.
    // YUV to YUV keeps the colour space.
    const GstVideoInfo* yuv = !in->rgb ? in_info : out_info;
    const ckgst::ColorSpace cs = color_space(yuv);
    GST_INFO_OBJECT(self, "colour space: matrix %d, range %d", cs.matrix, cs.range);
    // For YUV to YUV, the output's colour space must equal the input's; fixate_caps copies the
    // input's colorimetry so that this normally holds.
    if (!in->rgb && !out->rgb && !(cs == color_space(out_info))) {
      why = "the library does not change the colour space of YUV";
    } else if (!self->engine->settings().set_color_space(cs)) {
      gchar* name = gst_video_colorimetry_to_string(&GST_VIDEO_INFO_COLORIMETRY(yuv));
      why = std::string("colorimetry ") + (name != nullptr ? name : "(unknown)") + " is not supported";
      g_free(name);
    }
  }
  if (!why.empty()) {
    GST_ELEMENT_ERROR(self, CORE, NEGOTIATION,
                      ("cannot convert %s to %s: %s", caps_text(incaps).c_str(), caps_text(outcaps).c_str(),
                       why.c_str()),
                      (nullptr));
    return FALSE;
  }
  GST_OBJECT_LOCK(self);
  // Records what the conversion reads. settings_changed makes the next frame load the current
  // properties into the freshly prepared engine.
  self->same_caps = gst_caps_is_equal(incaps, outcaps);
  self->reads_adjustments = self->engine->reads_adjustments();
  self->reads_sharpness = self->engine->reads_sharpness();
  self->settings_changed = TRUE;
  GST_OBJECT_UNLOCK(self);
  update_passthrough(self);
  return TRUE;
}

// A frame view of a mapped GStreamer frame, per component (packed: its one plane).
ckgst::FrameView frame_view(GstVideoFrame* frame) {
  // Zero-initialised, so the components a format lacks keep null data and stride 0.
  ckgst::FrameView v{};
  const GstVideoFormatInfo* info = frame->info.finfo;
  const bool packed = GST_VIDEO_FORMAT_INFO_N_PLANES(info) == 1;
  for (guint c = 0; c < 4; ++c) {
    // Single-plane formats give each component the plane's start and stride; planar formats give
    // each component its own data pointer and stride.
    if (packed) {
      v.data[c] = static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(frame, 0));
      v.stride[c] = GST_VIDEO_FRAME_PLANE_STRIDE(frame, 0);
    } else if (c < GST_VIDEO_FORMAT_INFO_N_COMPONENTS(info)) {
      v.data[c] = static_cast<uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(frame, c));
      v.stride[c] = GST_VIDEO_FRAME_COMP_STRIDE(frame, c);
    }
  }
  return v;
}

GstFlowReturn transform_frame(GstVideoFilter* filter, GstVideoFrame* in, GstVideoFrame* out) {
  CkGstConvert* self = CK_GST_CONVERT(filter);
  GST_OBJECT_LOCK(self);
  // Only the flag and the thread count are read here; the property values themselves are read
  // later by snapshot, which also clears the flag.
  const bool changed = self->settings_changed;
  const int32_t threads = thread_count(self->n_threads);
  GST_OBJECT_UNLOCK(self);
  // set_threads is allowed only between conversions. Here it runs on the streaming thread before
  // convert starts, so no bands are in flight.
  if (threads != self->bands->threads()) self->bands->set_threads(threads);
  if (changed) {
    ckgst::Adjustments a;
    float sharpness;
    snapshot(self, &a, &sharpness);
    self->engine->settings().set_adjustments(a);
    self->engine->settings().set_sharpness(sharpness);
  }
  // The engine cuts the frame into bands() bands and calls BandRunner::run with the runner as its
  // context pointer.
  const ckgst::Parallel par{self->bands->bands(), &ckgst::BandRunner::run, self->bands};
  const int32_t status = self->engine->convert(frame_view(in), frame_view(out), par);
  // Any non-zero status from the library ends the stream with an error that carries the status.
  if (status != 0) {
    GST_ELEMENT_ERROR(self, STREAM, FAILED, ("conversion failed"), ("library status %d", status));
    return GST_FLOW_ERROR;
  }
  return GST_FLOW_OK;
}

// Refuses, with an error, an input buffer too small for its caps: the base class only
// warns and drops it.
GstFlowReturn transform(GstBaseTransform* trans, GstBuffer* inbuf, GstBuffer* outbuf) {
  GstVideoFilter* filter = GST_VIDEO_FILTER(trans);
  GstVideoFrame frame;
  // The input is mapped only to check its size against in_info; it is unmapped at once and the
  // base class maps it again to convert it.
  if (!gst_video_frame_map(&frame, &filter->in_info, inbuf, GST_MAP_READ)) {
    GstCaps* caps = gst_video_info_to_caps(&filter->in_info);
    GST_ELEMENT_ERROR(trans, STREAM, FORMAT,
                      ("input buffer of %" G_GSIZE_FORMAT " bytes does not hold a frame of %s (%" G_GSIZE_FORMAT
                       " bytes)",
                       gst_buffer_get_size(inbuf), caps_text(caps).c_str(), GST_VIDEO_INFO_SIZE(&filter->in_info)),
                      (nullptr));
    gst_caps_unref(caps);
    return GST_FLOW_ERROR;
  }
  gst_video_frame_unmap(&frame);
  return GST_BASE_TRANSFORM_CLASS(ck_gst_convert_parent_class)->transform(trans, inbuf, outbuf);
}

// Caps the element cannot convert end the pipeline with an error that names them.
gboolean sink_event(GstBaseTransform* trans, GstEvent* event) {
  // gst_event_parse_caps lends the caps without a reference, and the parent handler consumes the
  // event, so an extra reference keeps the caps alive for the error message.
  GstCaps* caps = nullptr;
  if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
    gst_event_parse_caps(event, &caps);
    gst_caps_ref(caps);
  }
  const gboolean ok = GST_BASE_TRANSFORM_CLASS(ck_gst_convert_parent_class)->sink_event(trans, event);
  if (caps != nullptr) {
    if (!ok) {
      // On failure, the downstream peer's caps are queried so the error shows both sides.
      GstCaps* peer = gst_pad_peer_query_caps(GST_BASE_TRANSFORM_SRC_PAD(trans), nullptr);
      GST_ELEMENT_ERROR(trans, CORE, NEGOTIATION,
                        ("cannot convert %s into anything downstream accepts (%s)", caps_text(caps).c_str(),
                         caps_text(peer).c_str()),
                        (nullptr));
      if (peer != nullptr) gst_caps_unref(peer);
    }
    gst_caps_unref(caps);
  }
  return ok;
}

// Accepts any raw video caps event on the sink pad, so that a format the element
// cannot handle reaches sink_event and is reported by name.
gboolean query(GstBaseTransform* trans, GstPadDirection direction, GstQuery* q) {
  // Only fixed raw-video caps outside the pad template are forced to TRUE. Caps inside the
  // template go through the base class's normal acceptance check.
  if (direction == GST_PAD_SINK && GST_QUERY_TYPE(q) == GST_QUERY_ACCEPT_CAPS) {
    GstCaps* caps;
    gst_query_parse_accept_caps(q, &caps);
    if (gst_caps_is_fixed(caps) && gst_structure_has_name(gst_caps_get_structure(caps, 0), "video/x-raw")) {
      GstCaps* tmpl = gst_pad_get_pad_template_caps(GST_BASE_TRANSFORM_SINK_PAD(trans));
      const bool known = gst_caps_can_intersect(caps, tmpl);
      gst_caps_unref(tmpl);
      if (!known) {
        gst_query_set_accept_caps_result(q, TRUE);
        return TRUE;
      }
    }
  }
  return GST_BASE_TRANSFORM_CLASS(ck_gst_convert_parent_class)->query(trans, direction, q);
}

void set_property(GObject* object, guint id, const GValue* value, GParamSpec* pspec) {
  CkGstConvert* self = CK_GST_CONVERT(object);
  // A thread count changes neither the picture nor the passthrough decision; transform_frame
  // applies it on the next frame.
  if (id == PROP_N_THREADS) {
    GST_OBJECT_LOCK(self);
    self->n_threads = g_value_get_uint(value);
    GST_OBJECT_UNLOCK(self);
    return;
  }
  // The double properties share one path: pick the field, store it under the lock, raise
  // settings_changed, then recheck passthrough. For example, brightness 0.2 with equal caps ends a
  // passthrough.
  gdouble* field = nullptr;
  switch (id) {
    case PROP_BRIGHTNESS: field = &self->brightness; break;
    case PROP_CONTRAST: field = &self->contrast; break;
    case PROP_SATURATION: field = &self->saturation; break;
    case PROP_HUE: field = &self->hue; break;
    case PROP_SHARPNESS: field = &self->sharpness; break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec); return;
  }
  GST_OBJECT_LOCK(self);
  *field = g_value_get_double(value);
  self->settings_changed = TRUE;
  GST_OBJECT_UNLOCK(self);
  update_passthrough(self);
}

void get_property(GObject* object, guint id, GValue* value, GParamSpec* pspec) {
  CkGstConvert* self = CK_GST_CONVERT(object);
  if (id == PROP_N_THREADS) {
    GST_OBJECT_LOCK(self);
    const guint n = self->n_threads;
    GST_OBJECT_UNLOCK(self);
    g_value_set_uint(value, n);
    return;
  }
  gdouble v = 0.0;
  GST_OBJECT_LOCK(self);
  switch (id) {
    case PROP_BRIGHTNESS: v = self->brightness; break;
    case PROP_CONTRAST: v = self->contrast; break;
    case PROP_SATURATION: v = self->saturation; break;
    case PROP_HUE: v = self->hue; break;
    case PROP_SHARPNESS: v = self->sharpness; break;
    // The lock is released before the warning so that no GObject code runs while this element's
    // lock is held.
    default:
      GST_OBJECT_UNLOCK(self);
      G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
      return;
  }
  GST_OBJECT_UNLOCK(self);
  g_value_set_double(value, v);
}

void finalize(GObject* object) {
  // The BandRunner destructor cleans up and releases its task pool, if one was started.
  delete CK_GST_CONVERT(object)->engine;
  delete CK_GST_CONVERT(object)->bands;
  G_OBJECT_CLASS(ck_gst_convert_parent_class)->finalize(object);
}

// Every double property can be changed while playing and bound to a controller; the next frame
// picks up the change.
void install_double(GObjectClass* klass, guint id, const char* name, const char* blurb, gdouble lo, gdouble hi,
                    gdouble def) {
  g_object_class_install_property(
      klass, id,
      g_param_spec_double(name, name, blurb, lo, hi, def,
                          static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS |
                                                   GST_PARAM_CONTROLLABLE | GST_PARAM_MUTABLE_PLAYING)));
}

}  // namespace

static void ck_gst_convert_class_init(CkGstConvertClass* klass) {
  GObjectClass* gobject = G_OBJECT_CLASS(klass);
  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  GstBaseTransformClass* trans = GST_BASE_TRANSFORM_CLASS(klass);
  GstVideoFilterClass* filter = GST_VIDEO_FILTER_CLASS(klass);

  gobject->set_property = set_property;
  gobject->get_property = get_property;
  gobject->finalize = finalize;
  install_double(gobject, PROP_BRIGHTNESS, "brightness", "Brightness (0 leaves it)", -1.0, 1.0, 0.0);
  install_double(gobject, PROP_CONTRAST, "contrast", "Contrast (1 leaves it)", 0.0, 2.0, 1.0);
  install_double(gobject, PROP_SATURATION, "saturation", "Saturation (1 leaves it)", 0.0, 2.0, 1.0);
  install_double(gobject, PROP_HUE, "hue", "Hue (0 leaves it)", -1.0, 1.0, 0.0);
  install_double(gobject, PROP_SHARPNESS, "sharpness",
                 "Luma sharpening of the YUV side: 0 off, 1 the library's built-in strength, negative softens",
                 -1.0, 1.0, 0.0);
  g_object_class_install_property(
      gobject, PROP_N_THREADS,
      g_param_spec_uint("n-threads", "n-threads",
                        "Threads converting each frame, in bands of rows on a task pool of the element's "
                        "own (0: one per processor)",
                        0, ckgst::BandRunner::kMaxThreads, 1,
                        static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS |
                                                 GST_PARAM_MUTABLE_PLAYING)));

  // Both pads share the same caps. Each template takes its own reference, so this one is dropped
  // afterwards.
  GstCaps* caps = template_caps();
  gst_element_class_add_pad_template(element, gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, caps));
  gst_element_class_add_pad_template(element, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, caps));
  gst_caps_unref(caps);
  gst_element_class_set_static_metadata(element, "chromakit video converter", "Filter/Converter/Video/Scaler",
                                        "Converts, scales and adjusts raw video in one pass with chromakit",
                                        "chromakit developers");

  trans->transform_caps = transform_caps;
  trans->fixate_caps = fixate_caps;
  trans->transform = transform;
  trans->sink_event = sink_event;
  trans->query = query;
  // Equal caps alone must not mean passthrough, since adjustments may still change the picture;
  // update_passthrough decides instead.
  trans->passthrough_on_same_caps = FALSE;
  filter->set_info = set_info;
  filter->transform_frame = transform_frame;
  GST_DEBUG_CATEGORY_INIT(ck_gst_convert_debug, "chromakitconvert", 0, "chromakit video converter");
}

// Defaults match each property's neutral value. settings_changed starts TRUE so the first frame
// loads them into the engine, and same_caps starts FALSE so there is no passthrough before
// set_info.
static void ck_gst_convert_init(CkGstConvert* self) {
  self->engine = new ckgst::Engine;
  self->bands = new ckgst::BandRunner;
  self->n_threads = 1;
  self->brightness = 0.0;
  self->contrast = 1.0;
  self->saturation = 1.0;
  self->hue = 0.0;
  self->sharpness = 0.0;
  self->settings_changed = TRUE;
  self->same_caps = FALSE;
  self->reads_adjustments = FALSE;
  self->reads_sharpness = FALSE;
}

gboolean ck_gst_convert_register(GstPlugin* plugin) {
  // GST_RANK_NONE keeps autoplugging from picking the element; it is used only when named in a
  // pipeline.
  return gst_element_register(plugin, "chromakitconvert", GST_RANK_NONE, CK_TYPE_GST_CONVERT);
}
