/* An outside program built against an installed chromakit, once through the CMake
 * package and once through pkg-config. */
#include <stdio.h>

#include <chromakit.h>

int main(void) {
    float b = 1.0f, c = 1.0f, s = 1.0f, h = 1.0f;
    SetColorAdjustments(0.0f, 0.0f, 0.0f, 0.0f);
    GetColorAdjustments(&b, &c, &s, &h);
    if (CheckNonZero(1) != CK_S_OK || b != 0.0f) {
        fprintf(stderr, "consumer: unexpected result\n");
        return 1;
    }
    puts("consumer: ok");
    return 0;
}
