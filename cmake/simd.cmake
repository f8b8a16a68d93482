# Vector kernels: one object library per (subsystem, instruction set), each compiled
# with its own flags, so that no wide instruction reaches the plain code. Files are
# src/<subsystem>/x86/<name>_<isa>.cc; the kernels are chosen at run time (core/cpu.h).
# CK_SIMD=OFF builds the plain kernels only.
option(CK_SIMD "Build the vector kernels chosen at run time (plain kernels only when OFF)" ON)

if(CK_SIMD AND NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  message(STATUS "chromakit: no vector kernels for ${CMAKE_SYSTEM_PROCESSOR}; plain kernels only")
  set(CK_SIMD OFF)
endif()
if(NOT CK_SIMD)
  add_compile_definitions(CK_PLAIN_ONLY=1)
endif()

# Sanitized and fuzzing builds compile the vector kernels at -O1: that still inlines the
# intrinsic wrappers (the vector symbol tests check it there too) and, with the
# sanitizers' checks, compiles in about two thirds of the -O2 time.
if(CK_SANITIZERS OR CK_FUZZ)
  set(ck_vector_opt -O1)
else()
  set(ck_vector_opt -O2)
endif()

# The YUV-to-RGB vector rows keep AddressSanitizer (a load past a row is what guard
# bytes cannot see) but not the undefined-behaviour checks. Their pixel arithmetic is
# intrinsics and generic vectors of unsigned or double lanes, which those checks do not
# instrument (they check signed generic-vector arithmetic only, and the intrinsic
# headers cast to unsigned lanes); what they would check there is the loops' counters
# and pointer steps, inlined into every layout, source and family: some 160,000 check
# sites in the two files, half of their instrumented compile time, and 750,000
# relocations that every sanitized process loading the library paid for at start-up.
# Every other unit, the plain converters and their walks included, keeps the checks.
set(ck_vector_no_ubsan_subsystems yuv_to_rgb)
set(ck_vector_no_ubsan)
if("undefined" IN_LIST CK_SANITIZERS)
  set(ck_vector_no_ubsan -fno-sanitize=undefined)
endif()

set(CK_ISAS sse2 sse41 avx2 avx512)
set(CK_ISA_FLAGS_sse2 -msse2)
set(CK_ISA_FLAGS_sse41 -mssse3 -msse4.1)
set(CK_ISA_FLAGS_avx2 -mavx2)
set(CK_ISA_FLAGS_avx512 -mavx2 -mavx512f -mavx512bw -mavx512vl -mavx512vbmi)

# Adds the vector object libraries of one subsystem to CK_OBJECT_LIBS and lists them in
# CK_VECTOR_LIBS_ck_<subsystem>, which the tests of that subsystem link as well.
function(ck_add_vector_objects sub)
  set(libs)
  if(CK_SIMD)
    foreach(isa IN LISTS CK_ISAS)
      file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${sub}/x86/*_${isa}.cc)
      if(srcs)
        add_library(ck_${sub}_${isa} OBJECT ${srcs})
        target_include_directories(ck_${sub}_${isa} PUBLIC ${PROJECT_SOURCE_DIR}/include
          ${PROJECT_SOURCE_DIR}/src)
        # Always optimised: unoptimised builds would emit standard-library helpers and
        # intrinsic wrappers as shared out-of-line copies, and the linker could then
        # keep a wide-instruction copy for plain code.
        target_compile_options(ck_${sub}_${isa} PRIVATE ${CK_LIBRARY_FLAGS} ${CK_ISA_FLAGS_${isa}}
          ${ck_vector_opt})
        if(sub IN_LIST ck_vector_no_ubsan_subsystems)
          target_compile_options(ck_${sub}_${isa} PRIVATE ${ck_vector_no_ubsan})
        endif()
        list(APPEND libs ck_${sub}_${isa})
      endif()
    endforeach()
  endif()
  set(CK_VECTOR_LIBS_ck_${sub} ${libs} PARENT_SCOPE)
  set(CK_OBJECT_LIBS ${CK_OBJECT_LIBS} ${libs} PARENT_SCOPE)
endfunction()
