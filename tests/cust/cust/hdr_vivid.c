/* HDR Vivid tuning entries: two entries of 4 words (32 bytes) in the order
   max_display_luminance, output_luminance_norm, global_gain_numerator,
   global_gain_denominator. */
const unsigned int vt_test_hdrvivid_entries[2 * 4] = {500, 400, 3072, 2048, 1000, 1000, 1, 3};
