/* An outside C program built against chromakit in each way a consumer reaches it (see
 * run.sh): looks up a converter and converts a frame. */
#include <stdio.h>
#include <string.h>

#include <chromakit.h>

int main(void) {
    static uint8_t i420[16 * 8 * 3 / 2];
    static uint32_t rgb[16 * 8];
    SurfaceWindow dst = {rgb, 16, 8, 16 * 4, 0, 0, 16, 8};
    SurfaceWindow src = {i420, 16, 8, 16, 0, 0, 16, 8};
    WindowConverterFn convert =
        (WindowConverterFn)GetConverter(COLOR_FORMAT_I420, COLOR_FORMAT_RGB32);

    memset(i420, 235, 16 * 8);             /* studio white */
    memset(i420 + 16 * 8, 128, 16 * 8 / 2); /* no colour */
    if (convert == NULL || convert(dst, src) != 0 || (rgb[0] & 0xFFFFFF) != 0xFFFFFF) {
        fprintf(stderr, "consumer: conversion failed\n");
        return 1;
    }
    puts("consumer: ok");
    return 0;
}
