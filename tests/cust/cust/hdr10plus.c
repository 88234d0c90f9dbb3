/* HDR10+ tuning entries: two register-block layouts of 176 words (1408
   bytes). Word i of entry k holds the marker 0xC0000 + 0x1000 k + i. */
#define W4(k, i) 0xC0000 + 0x1000 * (k) + (i), 0xC0000 + 0x1000 * (k) + (i) + 1, \
                 0xC0000 + 0x1000 * (k) + (i) + 2, 0xC0000 + 0x1000 * (k) + (i) + 3
#define W16(k, i) W4(k, i), W4(k, (i) + 4), W4(k, (i) + 8), W4(k, (i) + 12)
#define W176(k) W16(k, 0), W16(k, 16), W16(k, 32), W16(k, 48), W16(k, 64), W16(k, 80), \
                W16(k, 96), W16(k, 112), W16(k, 128), W16(k, 144), W16(k, 160)
const unsigned int vt_test_hdr10plus_entries[2 * 176] = {W176(0), W176(1)};
#undef W176
#undef W16
#undef W4
