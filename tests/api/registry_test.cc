// The converter registry: its edge cases, every listed pair resolving to the exported
// function of its name, and one real conversion per source through the registry.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "chromakit.h"

namespace {

// The lists every caller relies on, in ascending target order.
const std::map<ColorFormatId, std::vector<ColorFormatId>> kExpectedLists = {
    {COLOR_FORMAT_RGB32, {0, 1, 2, 3, 4, 5, 6}},
    {COLOR_FORMAT_RGB24, {0, 1, 2, 3, 4, 5, 6}},
    {COLOR_FORMAT_RGB565, {0, 1, 2, 3, 4, 5, 6}},
    {COLOR_FORMAT_RGB555, {0, 1, 2, 3, 4, 5, 6}},
    {COLOR_FORMAT_RGB8, {0, 1, 2, 3, 4, 5, 6}},
    {COLOR_FORMAT_I420, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {COLOR_FORMAT_YV12, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    {COLOR_FORMAT_NV12, {0, 1, 2, 3, 4, 5, 6}},
    {COLOR_FORMAT_PADDED_UV, {0, 2, 3, 5}},
    {COLOR_FORMAT_PLANES, {0, 1, 2, 3, 4, 5, 7, 8, 9}},
    {COLOR_FORMAT_RGB32_BE, {6}},
    {COLOR_FORMAT_RGB24_BE, {6}},
    {COLOR_FORMAT_RGBA32, {17}},
    {COLOR_FORMAT_NV21, {0, 1, 2, 3, 4, 5}},
    {COLOR_FORMAT_P010, {0, 1, 2, 3, 4, 5, 21}},
    {COLOR_FORMAT_I010, {0, 1, 2, 3, 4, 5, 21}},
};

// Offers room for 32 ids and passes that capacity in count, which comes back as the number
// written; the vector holds exactly those ids even when the call fails, so a failure is reported
// once by the EXPECT and then shows up again as a list mismatch.
std::vector<ColorFormatId> list_of(ColorFormatId source) {
  int32_t ids[32];
  uint32_t count = 32;
  EXPECT_EQ(ListTargetFormats(source, ids, &count), CK_S_OK);
  return std::vector<ColorFormatId>(ids, ids + count);
}

// Source ids 0 to 24 are all valid queries (25 is refused in the next test); an id missing from
// kExpectedLists must answer with an empty list, not an error.
TEST(Registry, ListsHoldExactlyTheDocumentedTargets) {
  for (ColorFormatId source = 0; source <= 24; ++source) {
    const auto it = kExpectedLists.find(source);
    const std::vector<ColorFormatId> expected = it == kExpectedLists.end() ? std::vector<ColorFormatId>{} : it->second;
    EXPECT_EQ(list_of(source), expected) << "source " << source;
  }
}

// Count is both capacity and result: capacity 0 gives 0 with success, capacity 3 truncates I420's
// ten targets to the first three (so ids[2] is target 2, RGB24), and capacity 16 reports all 10.
// Refused calls leave count as it was, which is why it still reads 5 after the failure on source
// 25.
TEST(Registry, ListTargetFormatsBoundsAndCounts) {
  int32_t ids[16];
  uint32_t count = 0;
  EXPECT_EQ(ListTargetFormats(COLOR_FORMAT_I420, ids, &count), CK_S_OK);
  EXPECT_EQ(count, 0u);
  count = 3;
  EXPECT_EQ(ListTargetFormats(COLOR_FORMAT_I420, ids, &count), CK_S_OK);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(ids[2], COLOR_FORMAT_RGB24);
  count = 16;
  EXPECT_EQ(ListTargetFormats(COLOR_FORMAT_I420, ids, &count), CK_S_OK);
  EXPECT_EQ(count, 10u);
  count = 5;
  EXPECT_EQ(ListTargetFormats(25, ids, &count), CK_E_FAIL);
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(ListTargetFormats(-1, ids, &count), CK_E_FAIL);
  EXPECT_EQ(ListTargetFormats(COLOR_FORMAT_I420, nullptr, &count), CK_E_FAIL);
  EXPECT_EQ(ListTargetFormats(COLOR_FORMAT_I420, ids, nullptr), CK_E_FAIL);
  EXPECT_EQ(ListTargetFormats(COLOR_FORMAT_YUY2, ids, &count), CK_S_OK);  // no list
  EXPECT_EQ(count, 0u);
}

// GetConverter answers null for ids outside 0 to 24, for sources with no list and for targets
// their list lacks. CheckNonZero fails only on zero, so a negative value passes.
TEST(Registry, GetConverterAndKindsRejectWhatIsNotThere) {
  EXPECT_EQ(GetConverter(25, 0), nullptr);
  EXPECT_EQ(GetConverter(0, 25), nullptr);
  EXPECT_EQ(GetConverter(-1, 0), nullptr);
  EXPECT_EQ(GetConverter(COLOR_FORMAT_BGR32, COLOR_FORMAT_RGB32), nullptr);  // no list
  EXPECT_EQ(GetConverter(COLOR_FORMAT_NV21, COLOR_FORMAT_I420), nullptr);    // not listed
  EXPECT_EQ(GetConverter(COLOR_FORMAT_NV12, COLOR_FORMAT_AR30), nullptr);    // 10-bit sources only
  EXPECT_EQ(GetConverter(COLOR_FORMAT_I420, COLOR_FORMAT_END), nullptr);
  EXPECT_EQ(CheckNonZero(0), CK_E_FAIL);
  EXPECT_EQ(CheckNonZero(-5), CK_S_OK);

  // One expected answer of GetConverterByKind: kind 0 is bits per pixel, as the loop below states;
  // the other kinds are checked only against these fixed values, and unknown kinds or ids give 0.
  struct Kind {
    int32_t kind;
    ColorFormatId id;
    int32_t value;
  };
  const Kind kinds[] = {{0, COLOR_FORMAT_RGB32, 32}, {0, COLOR_FORMAT_I420, 12}, {0, COLOR_FORMAT_YUVA420, 20},
                        {0, COLOR_FORMAT_YUY2, 16},  {0, COLOR_FORMAT_RGB8, 8},  {1, COLOR_FORMAT_I420, 0x30323449},
                        {1, COLOR_FORMAT_YUY2, 0x32595559}, {1, COLOR_FORMAT_RGB32, 0}, {3, COLOR_FORMAT_RGB24, 3},
                        {3, COLOR_FORMAT_YUY2, 2},  {4, COLOR_FORMAT_NV12, 2},  {4, COLOR_FORMAT_I420, 3},
                        {2, COLOR_FORMAT_RGB32, 0}, {5, COLOR_FORMAT_RGB32, 0}, {0, COLOR_FORMAT_END, 0},
                        {0, 22, 0},                 {-1, COLOR_FORMAT_RGB32, 0},
                        {0, COLOR_FORMAT_P010, 24}, {0, COLOR_FORMAT_I010, 24}, {0, COLOR_FORMAT_AR30, 32},
                        {1, COLOR_FORMAT_NV21, 0x3132564E}, {1, COLOR_FORMAT_P010, 0x30313050},
                        {3, COLOR_FORMAT_P010, 2},  {3, COLOR_FORMAT_I010, 2},  {4, COLOR_FORMAT_P010, 2},
                        {4, COLOR_FORMAT_I010, 3},  {4, COLOR_FORMAT_AR30, 1}};
  for (const Kind& k : kinds) {
    EXPECT_EQ(GetConverterByKind(k.kind, k.id), k.value) << "kind " << k.kind << " id " << k.id;
  }
  // Every format id 0-13 and 15-21 has a bits-per-pixel entry.
  for (ColorFormatId id = 0; id <= 21; ++id) {
    // COLOR_FORMAT_END sits between ids 13 and 15, so it is the only id in 0 to 21 without a
    // bits-per-pixel entry.
    if (id != COLOR_FORMAT_END) {
      EXPECT_GT(GetConverterByKind(0, id), 0) << id;
    }
  }
}

// Targets in the order the callback saw them; a negative stop_after never asks the enumeration to
// stop.
struct Recorder {
  std::vector<ColorFormatId> targets;
  int32_t stop_after = -1;
};

// Returning 1 asks the enumeration to stop, and 0 lets it go on. With stop_after 2, the first call
// sees size 1 and returns 0, the second sees size 2 and returns 1, so only targets 0 and 1 are
// recorded.
int32_t CK_CALL record(void* context, ColorFormatId target, ConverterFn converter) {
  auto* r = static_cast<Recorder*>(context);
  EXPECT_NE(converter, nullptr);
  r->targets.push_back(target);
  return r->stop_after >= 0 && static_cast<int32_t>(r->targets.size()) >= r->stop_after ? 1 : 0;
}

// A mask of 0 selects no target, so the callback never runs and the result is 0. A stop request
// makes EnumConverters return the callback's 1.
TEST(Registry, EnumerationFollowsTheMaskAndStopsOnRequest) {
  Recorder none;
  EXPECT_EQ(EnumConverters(COLOR_FORMAT_I420, 0, &none, record, nullptr), 0);
  EXPECT_TRUE(none.targets.empty());

  Recorder two;
  two.stop_after = 2;
  EXPECT_EQ(EnumConverters(COLOR_FORMAT_I420, 0xFFFFFFFF, &two, record, nullptr), 1);
  EXPECT_EQ(two.targets, (std::vector<ColorFormatId>{0, 1}));

  Recorder yuv;
  // Bit n of the mask selects target id n (RGB8 5, I420 6, YUY2 8); the callbacks come in
  // ascending target order, {5, 6, 8}.
  const uint32_t mask = 1u << COLOR_FORMAT_I420 | 1u << COLOR_FORMAT_YUY2 | 1u << COLOR_FORMAT_RGB8;
  EXPECT_EQ(EnumConverters(COLOR_FORMAT_I420, mask, &yuv, record, nullptr), 0);
  EXPECT_EQ(yuv.targets, (std::vector<ColorFormatId>{5, 6, 8}));

  Recorder all;
  EXPECT_EQ(EnumAllConverters(COLOR_FORMAT_PLANES, &all, record, nullptr), 0);
  EXPECT_EQ(all.targets, list_of(COLOR_FORMAT_PLANES));

  // A null callback, an out-of-range source and a source with no list all end quietly with 0
  // rather than an error.
  EXPECT_EQ(EnumConverters(COLOR_FORMAT_I420, 0xFFFFFFFF, &all, nullptr, nullptr), 0);
  EXPECT_EQ(EnumConverters(25, 0xFFFFFFFF, &all, record, nullptr), 0);
  EXPECT_EQ(EnumAllConverters(COLOR_FORMAT_UYVY, &all, record, nullptr), 0);
}

// The exported name of each pair follows source_to_target, with RGB sources naming
// I420 as yuv420.
std::string entry_name(ColorFormatId source, ColorFormatId target) {
  // Id 14 (COLOR_FORMAT_END) has no name; names.at throws for it or for any unmapped id.
  static const std::map<ColorFormatId, std::string> names = {
      {0, "rgb32"}, {1, "bgr32"}, {2, "rgb24"}, {3, "rgb565"}, {4, "rgb555"}, {5, "rgb8"},
      {6, "i420"},  {7, "yv12"},  {8, "yuy2"},  {9, "uyvy"},   {10, "nv12"},  {11, "padded_uv"},
      {12, "planes"}, {13, "rgb32_be"}, {15, "rgb24_be"}, {16, "rgba32"}, {17, "yuva420"},
      {18, "nv21"}, {19, "p010"}, {20, "i010"}, {21, "ar30"}};
  // RGB sources are ids 0 to 5, 13 and 15, so (0, 6) is rgb32_to_yuv420 while (6, 0) stays
  // i420_to_rgb32.
  const bool rgb_source = source <= 5 || source == 13 || source == 15;
  const std::string tgt = rgb_source && target == COLOR_FORMAT_I420 ? "yuv420" : names.at(target);
  return names.at(source) + "_to_" + tgt;
}

TEST(Registry, EveryPairResolvesToTheExportedFunctionOfItsName) {
  // GetConverter is taken from the same loaded library as the named symbols, so both pointers
  // refer to one image of the code.
  void* lib = dlopen(CK_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto get = reinterpret_cast<decltype(&GetConverter)>(dlsym(lib, "GetConverter"));
  ASSERT_NE(get, nullptr);
  int32_t pairs = 0;
  for (ColorFormatId source = 0; source <= 24; ++source) {
    for (ColorFormatId target : list_of(source)) {
      const std::string name = entry_name(source, target);
      void* symbol = dlsym(lib, name.c_str());
      ASSERT_NE(symbol, nullptr) << name;
      EXPECT_EQ(reinterpret_cast<void*>(get(source, target)), symbol) << name;
      ++pairs;
    }
  }
  // Five RGB sources with 7 targets each, then I420 10, YV12 9, NV12 7, PADDED_UV 4, PLANES 9, the
  // three single-target sources 3, NV21 6, P010 7 and I010 7: 97 pairs.
  EXPECT_EQ(pairs, 7 * 5 + 10 + 9 + 7 + 4 + 9 + 3 + 6 + 7 + 7);
  dlclose(lib);
}

// One real conversion for every source id: a mid-grey picture through the
// registry's converter to RGB32 (or to I420 / YUVA420 where the source has no RGB32
// target). Grey 128 and studio luma 126 are each other's exact images.
TEST(Registry, EverySourceConvertsAGreyPictureThroughTheRegistry) {
  constexpr int32_t kW = 8, kH = 4;
  // Palette slot 7 becomes grey 0x808080, so an RGB8 source filled with byte 7 is a grey picture.
  const uint32_t grey_slot[] = {7};
  const uint32_t grey_color[] = {0x808080};
  SetPalette(1, grey_color, grey_slot);

  for (const auto& [source, targets] : kExpectedLists) {
    SCOPED_TRACE(entry_name(source, targets.front()));
    // The first listed target: RGB32 for most sources, I420 for the two big-endian RGB sources and
    // YUVA420 for RGBA32.
    const ColorFormatId target = targets.front() == COLOR_FORMAT_RGB32 ? COLOR_FORMAT_RGB32 : targets.front();
    // 4096 bytes covers every layout of an 8 x 4 picture with room for the PLANES chroma offsets
    // below.
    std::vector<uint8_t> src(4096, 0);
    int32_t pitch = kW;
    switch (source) {
      case COLOR_FORMAT_RGB32: case COLOR_FORMAT_RGB32_BE: case COLOR_FORMAT_RGBA32:
        pitch = 4 * kW;
        std::memset(src.data(), 128, src.size());
        break;
      case COLOR_FORMAT_RGB24: case COLOR_FORMAT_RGB24_BE:
        pitch = 3 * kW;
        std::memset(src.data(), 128, src.size());
        break;
      case COLOR_FORMAT_RGB565: case COLOR_FORMAT_RGB555: {
        pitch = 2 * kW;
        // Half of each field's range: 16 of 32 for the 5-bit fields and 32 of 64 for the 6-bit
        // green of 5-6-5.
        const uint16_t grey = source == COLOR_FORMAT_RGB565 ? (16 << 11 | 32 << 5 | 16) : (16 << 10 | 16 << 5 | 16);
        for (size_t i = 0; i + 1 < src.size(); i += 2) std::memcpy(&src[i], &grey, 2);
        break;
      }
      case COLOR_FORMAT_RGB8:
        std::memset(src.data(), 7, src.size());
        break;
      case COLOR_FORMAT_P010: case COLOR_FORMAT_I010: {
        // 16-bit samples: luma 4 x 126, chroma 512; P010 holds them in the high 10 bits.
        pitch = 2 * kW;
        const int32_t shift = source == COLOR_FORMAT_P010 ? 6 : 0;
        const uint16_t luma = static_cast<uint16_t>(504 << shift), chroma = static_cast<uint16_t>(512 << shift);
        // The first kW x kH 16-bit samples are luma; everything after them is chroma.
        for (size_t i = 0; i + 1 < src.size(); i += 2) std::memcpy(&src[i], i < 2 * kW * kH ? &luma : &chroma, 2);
        break;
      }
      default:  // YUV sources: luma then chroma, whatever the layout
        // Every YUV source here stores its luma plane first, so the first kW x kH bytes are luma
        // 126 and the rest, whatever chroma layout follows, is 128.
        std::memset(src.data(), 126, kW * kH);
        std::memset(src.data() + kW * kH, 128, src.size() - kW * kH);
        break;
    }
    std::vector<uint8_t> dst(4096, 0xA5);
    // RGB32 rows take 4 bytes a pixel; YUV targets use a luma pitch of kW.
    const int32_t dst_pitch = target == COLOR_FORMAT_RGB32 ? 4 * kW : kW;
    const SurfaceWindow d{dst.data(), kW, kH, dst_pitch, 0, 0, kW, kH};
    int32_t rc;
    const ConverterFn fn = GetConverter(source, target);
    ASSERT_NE(fn, nullptr);
    if (source == COLOR_FORMAT_PLANES) {
      // The planes start at offsets 0, 64 and 128, so both chroma planes lie in bytes filled with
      // 128 and the luma plane fills the first 32 bytes with 126.
      const PlanarSource p{src.data(), src.data() + 64, src.data() + 128, kW, kH, kW, kW / 2, kW / 2, 0, 0, kW, kH};
      // The registry hands out one ConverterFn type; PLANES converters are called as
      // PlanarConverterFn and all others as WindowConverterFn.
      rc = reinterpret_cast<PlanarConverterFn>(fn)(d, p);
    } else {
      const SurfaceWindow s{src.data(), kW, kH, pitch, 0, 0, kW, kH};
      rc = reinterpret_cast<WindowConverterFn>(fn)(d, s);
    }
    ASSERT_EQ(rc, 0);
    if (target == COLOR_FORMAT_RGB32) {
      for (int32_t i = 0; i < kW * kH; ++i) {
        uint32_t px;
        std::memcpy(&px, &dst[4 * i], 4);
        // Only the colour bytes are compared; the top byte of each pixel is not checked.
        ASSERT_EQ(px & 0xFFFFFF, 0x808080u) << "pixel " << i;
      }
    } else {
      // I420 and YUVA420 both put kW x kH luma bytes first and then kW x kH / 2 chroma bytes, the
      // two quarter-size planes back to back.
      for (int32_t i = 0; i < kW * kH; ++i) ASSERT_EQ(dst[i], 126) << "luma " << i;
      for (int32_t i = 0; i < kW * kH / 2; ++i) ASSERT_EQ(dst[kW * kH + i], 128) << "chroma " << i;
      if (target == COLOR_FORMAT_YUVA420) {
        // RGBA32 alpha bytes were 128 too; the alpha plane follows the chroma planes.
        for (int32_t i = 0; i < kW * kH; ++i) ASSERT_EQ(dst[kW * kH * 3 / 2 + i], 128) << "alpha " << i;
      }
    }
  }
}

}  // namespace
