// Included first by each AVX-512 kernel file. GCC 12 warns that the undefined vector
// some unmasked AVX-512 intrinsics start from is used uninitialized; no lane of it is
// ever read. (Clang, which builds the fuzz targets, has no such warning.)
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
