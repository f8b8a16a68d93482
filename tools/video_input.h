// Video input through FFmpeg's demuxers and decoders (libavformat, libavcodec). Only
// decoding comes from FFmpeg: decoded 8-bit 4:2:0 frames (planar or NV12) are copied
// into the tool's frames and converted by the library; other pixel formats are
// refused. Without FFmpeg at build time both functions say how to get it.
#pragma once

#include <memory>
#include <string>

#include "sources.h"

namespace tool {

std::unique_ptr<FrameSource> open_video(const std::string& path);
// `chromakit info` of a video file: container, duration and every stream.
void print_video_info(const std::string& path);

}  // namespace tool
