/* Resizer customer values: a few integer words, the three tables (entry k
   of RszEntrySWReg has tableMode k and a marker 0x5100 + k in word 55;
   entry k of RszEntryHWReg has etc_blend 40 + k) and one hw word. */
const int rsz_tableMode = 1;
const int rsz_switchRatio6nTapAcc = 16;
const int rsz_IBSE_gain_max = 20;
const int rsz_IBSE_gaincontrol_gain_clip2 = 5;
const int rsz_hw_IBSE_ylevel_p16 = 30;
const int rsz_hw_IBSE_ylevel_alpha = 12;
const int RszLevel[13] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2};
#define SW(k) [(k) * 56 + 0] = (k), [(k) * 56 + 55] = 0x5100 + (k)
const int RszEntrySWReg[11 * 56] = {SW(0), SW(1), SW(2), SW(3), SW(4), SW(5),
                                    SW(6), SW(7), SW(8), SW(9), SW(10)};
#undef SW
#define HW(k) [(k) * 65 + 64] = 40 + (k)
const int RszEntryHWReg[11 * 65] = {HW(0), HW(1), HW(2), HW(3), HW(4), HW(5),
                                    HW(6), HW(7), HW(8), HW(9), HW(10)};
#undef HW
