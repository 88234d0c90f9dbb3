/* Display dynamic range tuning entries: 36 register sets of 400 words.
   Word w of entry k holds 100000 (k + 1) + w. */
#define W(k, w) [(k) * 400 + (w)] = 100000 * ((k) + 1) + (w)
#define W10(k, w) W(k, w), W(k, w + 1), W(k, w + 2), W(k, w + 3), W(k, w + 4), W(k, w + 5), \
                  W(k, w + 6), W(k, w + 7), W(k, w + 8), W(k, w + 9)
#define W100(k, w) W10(k, w), W10(k, w + 10), W10(k, w + 20), W10(k, w + 30), W10(k, w + 40), \
                   W10(k, w + 50), W10(k, w + 60), W10(k, w + 70), W10(k, w + 80), W10(k, w + 90)
#define E(k) W100(k, 0), W100(k, 100), W100(k, 200), W100(k, 300)
const int iDRERegEntry[36 * 400] = {
    E(0),  E(1),  E(2),  E(3),  E(4),  E(5),  E(6),  E(7),  E(8),  E(9),  E(10), E(11),
    E(12), E(13), E(14), E(15), E(16), E(17), E(18), E(19), E(20), E(21), E(22), E(23),
    E(24), E(25), E(26), E(27), E(28), E(29), E(30), E(31), E(32), E(33), E(34), E(35)};
#undef E
#undef W100
#undef W10
#undef W
