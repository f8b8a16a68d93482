/* Compiled as C99 against the public header and linked with the shared library:
 * the header must stay plain C and the settings entries must be reachable. */
#include <stddef.h>
#include <stdio.h>

#include "chromakit.h"

int main(void) {
    float b = -1.0f, c = -1.0f, s = -1.0f, h = -1.0f;
    uint32_t list[256];
    SurfaceWindow w = {NULL, 1, 1, 4, 0, 0, 1, 1};
    PlanarSource p = {NULL, NULL, NULL, 2, 2, 4, 2, 2, 0, 0, 2, 2};
    int failures = 0;

    if (CheckNonZero(0) != CK_E_FAIL || CheckNonZero(7) != CK_S_OK) failures++;
    GetColorAdjustments(&b, &c, &s, &h);
    if (b != 0.0f || c != 0.0f || s != 0.0f || h != 0.0f) failures++;
    if (AddColorCube(0, list) != 216) failures++;
    if (SetRgbToYuvChromaMode(0) != 0) failures++;
    if (sizeof(w) < 8 * sizeof(int32_t) || p.width != 2) failures++;
    {
        int32_t ids[16];
        uint32_t n = 16;
        uint8_t plane[4] = {1, 2, 3, 4};
        if (ListTargetFormats(COLOR_FORMAT_I420, ids, &n) != CK_S_OK || n != 10) failures++;
        if (GetConverter(COLOR_FORMAT_I420, COLOR_FORMAT_RGB565) == NULL) failures++;
        if (GetConverterByKind(1, COLOR_FORMAT_I420) != 0x30323449) failures++;
        if (ConvertFrameFast(NULL, NULL, NULL, 0, NULL, 0, 0, 0, 6, 0) != -1) failures++;
        FilterPlaneUniform(plane, 2, 2, 2, 1.0f); /* too small: left alone */
        if (plane[3] != 4) failures++;
    }
    if (failures) fprintf(stderr, "%d header checks failed\n", failures);
    return failures != 0;
}
