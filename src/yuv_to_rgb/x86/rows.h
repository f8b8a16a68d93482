// The YUV-to-RGB converters of the SCALE_COPY and SCALE_DOUBLE classes, written once
// over a level's block converter and row steps and included by each level's file
// inside its own namespace (ck::avx2, ck::avx512), so every level gets its own copy.
// The including file first defines kBlock (pixels of a row per block), the output
// policies Out32<Px, swap>, Out24, Out16<Px, green bits> and OutPalette (each with Px,
// kBytes and a constructor from the tables), convert_block<Out, kHue, kRow1>(out,
// dst0, dst1, y0, y1, u, v, tables) for a block starting at the first sample of a
// chroma pair, and RowSteps<Out> with spread, fill_odd and average_rows. Standard
// headers and yuv_to_rgb/kernels.h must already be included: this file includes
// nothing.
//
// SCALE_COPY: a lone first pixel and the pixels after the last whole block go to the
// plain converter. SCALE_DOUBLE converts the source samples into a short stack row,
// spreads them to the even positions and fills every odd position with the packed
// average of its neighbours; mid and between rows average two rows at the even
// positions and are filled the same way. That is the plain walker's result: its
// midpoints average the already averaged neighbour values of each row, and the last
// sample is shown twice.

// ---- The converters of one layout and family.
template <class Out, bool kHue>
struct Converters {
  using Px = typename Out::Px;
  using Steps = RowSteps<Out>;
  static constexpr ptrdiff_t kB = Out::kBytes;
  // Source samples per SCALE_DOUBLE step through the stack row.
  static constexpr int32_t kChunk = 256;

  template <bool kRow1>
  static int32_t blocks(const Out& out, uint8_t* dst0, uint8_t* dst1, int32_t j, int32_t d,
                        const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                        int32_t phase, const ConvertTables& t) noexcept {
    for (; j + kBlock <= d; j += kBlock) {
      const ptrdiff_t c = (j + phase) >> 1;
      convert_block<Out, kHue, kRow1>(out, dst0 + j * kB, kRow1 ? dst1 + j * kB : nullptr, y0 + j,
                                      y1 + j, u + c, v + c, t);
    }
    return j;
  }

  static void pair_copy(CK_YUV_PAIR_ARGS) noexcept {
    (void)s;
    constexpr YuvRowPairConverter plain = &YuvRowKernels<Px, kHue>::pair_copy;
    if (d <= 0) return;
    phase &= 1;
    const Out out(tables);
    int32_t j = 0;
    if (phase) {  // a lone first pixel
      plain(dst_row0, dst_row1, 1, y_row0, y_row1, u_row, v_row, 1, 1, tables);
      j = 1;
    }
    // From here on pixel j is the first of a chroma pair, sample (j + phase) / 2.
    j = dst_row1 ? blocks<true>(out, dst_row0, dst_row1, j, d, y_row0, y_row1, u_row, v_row, phase,
                                tables)
                 : blocks<false>(out, dst_row0, nullptr, j, d, y_row0, y_row1, u_row, v_row, phase,
                                 tables);
    if (j < d) {
      const ptrdiff_t c = (j + phase) >> 1;
      plain(dst_row0 + j * kB, dst_row1 ? dst_row1 + j * kB : nullptr, d - j, y_row0 + j,
            y_row1 + j, u_row + c, v_row + c, 0, d - j, tables);
    }
  }

  static void pair_double(CK_YUV_PAIR_ARGS) noexcept {
    (void)d;
    if (s <= 0) return;
    phase &= 1;
    const Out out(tables);
    alignas(64) uint8_t stack0[kChunk * kB];
    alignas(64) uint8_t stack1[kChunk * kB];
    for (int32_t k0 = 0; k0 < s;) {
      // Steps end at the end of a chroma pair, so no pair is split, or at the row's end.
      const int32_t part = (k0 + phase) & 1;
      const int32_t n = s - k0 < kChunk - part ? s - k0 : kChunk - part;
      const ptrdiff_t c = (k0 + phase) >> 1;
      pair_copy(stack0, dst_row1 ? stack1 : nullptr, n, y_row0 + k0, y_row1 + k0, u_row + c,
                v_row + c, part, n, tables);
      Steps::spread(dst_row0 + 2 * k0 * kB, stack0, n);
      if (dst_row1) Steps::spread(dst_row1 + 2 * k0 * kB, stack1, n);
      k0 += n;
    }
    Steps::fill_odd(out, dst_row0, s);
    if (dst_row1) Steps::fill_odd(out, dst_row1, s);
  }

  static void interp_copy(CK_YUV_INTERP_ARGS) noexcept {
    const bool lower = dst_row1 && mid_row;
    const bool upper = between_row && prev_row;
    pair_copy(dst_row0, lower ? dst_row1 : nullptr, d, y_row0, y_row1, u_row, v_row, phase, s,
              tables);
    const Out out(tables);
    if (lower) Steps::average_rows(out, mid_row, dst_row0, dst_row1, d);
    if (upper) Steps::average_rows(out, between_row, prev_row, dst_row0, d);
  }

  static void interp_double(CK_YUV_INTERP_ARGS) noexcept {
    if (s <= 0) return;
    const bool lower = dst_row1 && mid_row;
    const bool upper = between_row && prev_row;
    pair_double(dst_row0, lower ? dst_row1 : nullptr, d, y_row0, y_row1, u_row, v_row, phase, s,
                tables);
    const Out out(tables);
    const int64_t n = 2 * static_cast<int64_t>(s);
    // Even positions average the two rows; odd ones average their neighbours.
    if (lower) {
      Steps::average_rows(out, mid_row, dst_row0, dst_row1, n);
      Steps::fill_odd(out, mid_row, s);
    }
    if (upper) {
      Steps::average_rows(out, between_row, prev_row, dst_row0, n);
      Steps::fill_odd(out, between_row, s);
    }
  }

  static void install(YuvRgbKernels& k, int32_t format) noexcept {
    k.pair[kHue][format][SCALE_COPY] = &pair_copy;
    k.pair[kHue][format][SCALE_DOUBLE] = &pair_double;
    k.interp[kHue][format][SCALE_COPY] = &interp_copy;
    k.interp[kHue][format][SCALE_DOUBLE] = &interp_double;
  }
};

template <class Out>
void install_layout(YuvRgbKernels& k) noexcept {
  Converters<Out, false>::install(k, Out::Px::kFormat);
  Converters<Out, true>::install(k, Out::Px::kFormat);
}

// Fills the SCALE_COPY and SCALE_DOUBLE slots of every layout and both families.
inline void install_layouts(YuvRgbKernels& k) noexcept {
  install_layout<Out32<Rgb32, false>>(k);
  install_layout<Out32<Bgr32, true>>(k);
  install_layout<Out24>(k);
  install_layout<Out16<Rgb565, 6>>(k);
  install_layout<Out16<Rgb555, 5>>(k);
  install_layout<OutPalette>(k);
}
