// The chromakit GStreamer plugin: one element, chromakitconvert.
#include "element.h"

#ifndef PACKAGE
// GST_PLUGIN_DEFINE expands PACKAGE, so a build that does not define it gets the plugin's own
// name.
#define PACKAGE "chromakit"
#endif

namespace {

// Loading the plugin succeeds exactly when registering the element succeeds.
gboolean plugin_init(GstPlugin* plugin) { return ck_gst_convert_register(plugin); }

}  // namespace

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, chromakit,
                  "Video conversion, scaling and colour adjustment in one pass",
                  plugin_init, CK_GST_VERSION, "Proprietary", "chromakit", "chromakit")
