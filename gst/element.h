// The chromakitconvert element: a GstVideoFilter that converts, scales and adjusts
// raw video through chromakit in one pass per frame.
#pragma once

#include <gst/gst.h>
#include <gst/video/gstvideofilter.h>

G_BEGIN_DECLS

#define CK_TYPE_GST_CONVERT (ck_gst_convert_get_type())
G_DECLARE_FINAL_TYPE(CkGstConvert, ck_gst_convert, CK, GST_CONVERT, GstVideoFilter)

// Registers the element with a plugin (or with nullptr, statically).
gboolean ck_gst_convert_register(GstPlugin* plugin);

G_END_DECLS
