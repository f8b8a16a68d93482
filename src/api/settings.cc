// Exported settings entries: colour adjustments, RGB-to-YUV chroma mode, palette,
// the kernel level in use, and CheckNonZero. The context forms forward to the internal
// routine after set-up; the process-wide forms call them with the default context (NULL).
#include "chromakit.h"
#include "color/adjust.h"
#include "color/palette.h"
#include "core/context_handle.h"
#include "core/cpu.h"
#include "core/setup.h"
#include "core/tables.h"

extern "C" {

// Maps any nonzero value to CK_S_OK and zero to CK_E_FAIL; nothing else is checked.
int32_t CK_API CheckNonZero(int32_t value) { return value != 0 ? CK_S_OK : CK_E_FAIL; }

// A null ctx adjusts the default context. Once its tables are built, a change within the
// adjustment epsilon of every stored setting leaves them untouched. A NaN setting counts as zero.
void CK_API CkSetColorAdjustments(CkContext* ctx, float brightness, float contrast,
                                  float saturation, float hue) {
  ck::ensure_setup();
  ck::set_color_adjustments(ck::resolve(ctx), brightness, contrast, saturation, hue);
}

// Writes nothing unless all four pointers are non-null.
void CK_API CkGetColorAdjustments(const CkContext* ctx, float* brightness, float* contrast,
                                  float* saturation, float* hue) {
  ck::ensure_setup();
  ck::get_color_adjustments(ck::resolve(ctx), brightness, contrast, saturation, hue);
}

// The palette is stored in the resolved context's tables, so other contexts keep their own
// palette.
int32_t CK_API CkSetPalette(CkContext* ctx, int32_t count, const uint32_t* colors,
                            const uint32_t* slots) {
  ck::ensure_setup();
  return ck::set_palette(ck::resolve(ctx).tables.palette, count, colors, slots);
}

int32_t CK_API CkSetRgbToYuvChromaMode(CkContext* ctx, int32_t mode) {
  ck::ensure_setup();
  return ck::set_rgb_to_yuv_chroma_mode(ck::resolve(ctx), mode);
}

// The process-wide forms pass null so that their calls reach the default context.
void CK_API SetColorAdjustments(float brightness, float contrast, float saturation, float hue) {
  CkSetColorAdjustments(nullptr, brightness, contrast, saturation, hue);
}

void CK_API GetColorAdjustments(float* brightness, float* contrast, float* saturation, float* hue) {
  CkGetColorAdjustments(nullptr, brightness, contrast, saturation, hue);
}

int32_t CK_API SetRgbToYuvChromaMode(int32_t mode) {
  return CkSetRgbToYuvChromaMode(nullptr, mode);
}

// Goes straight to add_color_cube, with no context and no set-up call here.
int32_t CK_API AddColorCube(int32_t count, uint32_t* entries) {
  return ck::add_color_cube(count, entries);
}

int32_t CK_API SetPalette(int32_t count, const uint32_t* colors, const uint32_t* slots) {
  return CkSetPalette(nullptr, count, colors, slots);
}

// Set-up runs first; the name of the CPU level in use is then returned.
const char* CK_API GetKernelLevel(void) {
  ck::ensure_setup();
  return ck::cpu_level_name(ck::cpu_level());
}

}  // extern "C"
