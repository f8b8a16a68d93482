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
    if (failures) fprintf(stderr, "%d header checks failed\n", failures);
    return failures != 0;
}
