/* Sharpness values of the test customer library. Tuning set k of
   iDSRegEntry has DS_en 1 and iUpSlope 100 + k; register set k of
   iDSHWRegEntry has tdshp_gain 40 + k (word 8) and edf_flat_th 200 + k
   (word 105). Scenario levels: scenario s uses level s, except scenario 11
   (level 12, out of range) and scenario 12 (level 3 with an upper half). */
const int DS_en = 1;
const int UpSlope = 16;
const int iISO_thr1 = 500;
const int iUltraRes_ratio_thr1 = 1200;
const int iCorGain_clip0 = 12;

#define VT_E(k) [(k) * 65 + 0] = 1, [(k) * 65 + 1] = 100 + (k)
const int iDSRegEntry[11 * 65] = {VT_E(0), VT_E(1), VT_E(2), VT_E(3), VT_E(4), VT_E(5),
                                  VT_E(6), VT_E(7), VT_E(8), VT_E(9), VT_E(10)};
#undef VT_E
#define VT_H(k) [(k) * 146 + 8] = 40 + (k), [(k) * 146 + 105] = 200 + (k)
const unsigned int iDSHWRegEntry[11 * 146] = {VT_H(0), VT_H(1), VT_H(2), VT_H(3), VT_H(4), VT_H(5),
                                              VT_H(6), VT_H(7), VT_H(8), VT_H(9), VT_H(10)};
#undef VT_H
const int iTdshpLevel[13] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 0x10003};
