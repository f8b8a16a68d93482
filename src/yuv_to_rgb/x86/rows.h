// The YUV-to-RGB converters of the SCALE_COPY and SCALE_DOUBLE classes, written once
// over a level's block converter and row steps and included by each level's file
// inside its own namespace (ck::avx2, ck::avx512), so every level gets its own copy.
// The including file first defines kBlock (pixels of a row per block), the output
// policies Out32<Px, swap>, Out24, Out16<Px, green bits> and OutPalette (each with Px,
// kBytes and a constructor from the tables), convert_block<Out, kHue, kRow1>(out,
// dst0, dst1, y0, y1, u, v, tables) for a block starting at the first sample of a
// chroma pair, and RowSteps<Out> with average_rows, evens and expand. Standard
// headers and yuv_to_rgb/kernels.h must already be included: this file includes
// nothing.
//
// SCALE_COPY: a lone first pixel and the pixels after the last whole block go to the
// plain converter. SCALE_DOUBLE: see double_rows.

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

  // SCALE_DOUBLE rows through short stack rows: samples are converted a step at a time
  // (steps end with a chroma pair, so no pair is split), and every destination row is
  // written once, each sample followed by the average of it and the next sample. The
  // last sample of a step waits in slot 0 for the next step's first; the row's last
  // sample is followed by itself. Mid and between values are formed at the samples,
  // so their midpoints average the already averaged neighbours, as in the plain walker.
  static void double_rows(const uint8_t* prev, uint8_t* between, uint8_t* row0, uint8_t* mid,
                          uint8_t* row1, const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                          const uint8_t* v, int32_t phase, int32_t s,
                          const ConvertTables& tables) noexcept {
    if (s <= 0) return;
    phase &= 1;
    const Out out(tables);
    constexpr size_t kRowBytes = (kChunk + 1) * kB;
    alignas(64) uint8_t w0[kRowBytes], w1[kRowBytes], m[kRowBytes], b[kRowBytes], e[kRowBytes];
    int32_t slot = 0;  // 1 when slot 0 holds the previous step's last sample
    for (int32_t k0 = 0; k0 < s;) {
      const int32_t part = (k0 + phase) & 1;
      const int32_t n = s - k0 < kChunk - part ? s - k0 : kChunk - part;
      const ptrdiff_t c = (k0 + phase) >> 1;
      pair_copy(w0 + slot * kB, row1 ? w1 + slot * kB : nullptr, n, y0 + k0, y1 + k0, u + c, v + c,
                part, n, tables);
      const int64_t first = k0 - slot;  // the sample in slot 0
      const int32_t total = slot + n;
      if (mid) Steps::average_rows(out, m, w0, w1, total);
      if (between) {
        Steps::evens(e, prev + 2 * first * kB, total);
        Steps::average_rows(out, b, e, w0, total);
      }
      const int32_t count = total - 1;  // samples written whole in this step
      const ptrdiff_t at = 2 * first * kB;
      Steps::expand(out, row0 + at, w0, w0 + kB, count);
      if (row1) Steps::expand(out, row1 + at, w1, w1 + kB, count);
      if (mid) Steps::expand(out, mid + at, m, m + kB, count);
      if (between) Steps::expand(out, between + at, b, b + kB, count);
      if (k0 + n == s) {
        // The row's last sample, shown twice (a copy: a palette average of a slot with
        // itself need not be that slot).
        const ptrdiff_t end = at + 2 * count * kB;
        auto twice = [&](uint8_t* row, const uint8_t* buf) {
          std::memcpy(row + end, buf + count * kB, kB);
          std::memcpy(row + end + kB, buf + count * kB, kB);
        };
        twice(row0, w0);
        if (row1) twice(row1, w1);
        if (mid) twice(mid, m);
        if (between) twice(between, b);
      } else {
        std::memcpy(w0, w0 + count * kB, kB);
        if (row1) std::memcpy(w1, w1 + count * kB, kB);
      }
      slot = 1;
      k0 += n;
    }
  }

  static void pair_double(CK_YUV_PAIR_ARGS) noexcept {
    (void)d;
    double_rows(nullptr, nullptr, dst_row0, nullptr, dst_row1, y_row0, y_row1, u_row, v_row, phase,
                s, tables);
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
    (void)d;
    const bool lower = dst_row1 && mid_row;
    const bool upper = between_row && prev_row;
    double_rows(upper ? prev_row : nullptr, upper ? between_row : nullptr, dst_row0,
                lower ? mid_row : nullptr, lower ? dst_row1 : nullptr, y_row0, y_row1, u_row, v_row,
                phase, s, tables);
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
