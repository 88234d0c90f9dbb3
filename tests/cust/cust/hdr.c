/* HDR10/HLG tuning entries: seven entries of 97 words (2716 bytes). Entry k
   has panel nits 500 + 100 k, static gain-curve index k, first knee 1000 + k,
   fixed gain-curve index 10 + k and a marker in its last (reserved) word. */
#define E(k) [(k) * 97 + 0] = 500 + 100 * (k), [(k) * 97 + 1] = 1, [(k) * 97 + 2] = (k), \
             [(k) * 97 + 13] = 1000 + (k), [(k) * 97 + 46] = 10 + (k), [(k) * 97 + 96] = 0xE0 + (k)
const unsigned int vt_test_hdr_entries[7 * 97] = {E(0), E(1), E(2), E(3), E(4), E(5), E(6)};
#undef E
