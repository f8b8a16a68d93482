// The generic vector types of one level's RGB-to-YUV row pairs, for the including file's
// kVec (bytes per vector). Included inside the level's namespace, before its `struct
// Isa`; includes nothing.
using V8 = uint8_t __attribute__((vector_size(kVec)));
using V16 = int16_t __attribute__((vector_size(kVec)));
using V32 = int32_t __attribute__((vector_size(kVec)));
