/* SDR-to-HDR tuning entries: seven entries of 74 words (2072 bytes). Word w
   of entry k holds 10000 (k + 1) + w, so every mapped word is distinct. */
#define W(k, w) [(k) * 74 + (w)] = 10000 * ((k) + 1) + (w)
#define W8(k, w) W(k, w), W(k, w + 1), W(k, w + 2), W(k, w + 3), W(k, w + 4), W(k, w + 5), \
                 W(k, w + 6), W(k, w + 7)
#define E(k) W8(k, 0), W8(k, 8), W8(k, 16), W8(k, 24), W8(k, 32), W8(k, 40), W8(k, 48), \
             W8(k, 56), W8(k, 64), W(k, 72), W(k, 73)
const unsigned int vt_test_sdr2hdr_entries[7 * 74] = {E(0), E(1), E(2), E(3), E(4), E(5), E(6)};
#undef E
#undef W8
#undef W
