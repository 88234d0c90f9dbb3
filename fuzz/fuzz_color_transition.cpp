// Colour transitions from host records: a tuning blob (its checks repaired
// by the first byte's bits), the two customer settings tables, a hand-over
// record, and a run of targets through the plain and intelligent frames.
// Every output carries the layout mark, and a twin fed the same records
// produces the same frames.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz_support.h"
#include "vistune/color.h"

namespace {

constexpr size_t kBlobSize = 172;
constexpr int kMaxFrames = 64;

using vt_fuzz::folded_sum;
using vt_fuzz::put_word;

struct Setup {
    uint8_t repair;
    uint8_t flags;  // bit 0: 13-bit, 1: take the share record, 2: intelligent, 3/4: settings tables
    uint8_t frames;
    uint8_t pace;   // how often the target changes
    int32_t bd[4], db[4];
};

// A word as the steps read it: the matrix sign-extended from its format.
int64_t word_value(TColorReg const& r, int i) {
    const uint32_t w = reinterpret_cast<const uint32_t*>(&r)[i];
    if (i < 139 || i > 147) return static_cast<int32_t>(w);
    const int bits = t_is13Bit == 1 ? 13 : 12;
    const uint32_t v = w & ((1u << bits) - 1);
    return (v >> (bits - 1)) ? static_cast<int64_t>(v) - (int64_t{1} << bits) : static_cast<int64_t>(v);
}

// Every mode moves a word from where it was (or from the start set) toward
// the target: never past either end, but for the one unit by which the
// linear rounding (+N/2, truncation toward zero) may pass a negative word.
void expect_within(TColorReg const& out, TColorReg const& before, TColorReg const& start, TColorReg const& target) {
    for (int i = 0; i < 149; ++i) {
        const int64_t a = word_value(before, i), p = word_value(start, i), t = word_value(target, i);
        const int64_t lo = std::min(a, std::min(p, t)), hi = std::max(a, std::max(p, t));
        const int64_t v = word_value(out, i);
        if (v < lo - 1 || v > hi + 1) vt_fuzz::fail("word outside its current, start and target", i);
    }
}

struct Run {
    TPQTransitionProcess p;
    TPQTransitionOutput out[kMaxFrames];
};

void run(Run& r, Setup const& s, uint8_t* blob, TColorShareData* share, TPQTransitionInput const* in) {
    TPQTransitionProcess& p = r.p;
    p.onLoadXML(blob);
    int bd[4], db[4];
    std::memcpy(bd, s.bd, sizeof bd);
    std::memcpy(db, s.db, sizeof db);
    if (s.flags & 8) p.AssignPQTransitionRegBrightToDarkTransitionSettings(bd);
    if (s.flags & 16) p.AssignPQTransitionRegDarkToBrightTransitionSettings(db);
    if (s.flags & 2) p.setColorShareMemory(share);
    for (int f = 0; f < s.frames % kMaxFrames; ++f) {
        const TPQTransitionInput& t = in[(f * (s.pace % 4 + 1) / 16) % 4];
        const TColorReg before = p.C;
        if (s.flags & 4)
            p.onCalculate_intelligent(t, &r.out[f]);
        else
            p.onCalculate(t, &r.out[f]);
        if (r.out[f].reg.mark == 0) vt_fuzz::fail("output without its layout mark", f);
        expect_within(r.out[f].reg, before, p.P, p.T);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vt_fuzz::Reader r(data, size);
    const Setup s = r.value<Setup>();
    uint8_t blob[kBlobSize];
    r.bytes(blob, sizeof blob);
    if (s.repair & 1) put_word(blob, 0, kBlobSize);
    if (s.repair & 2) put_word(blob, kBlobSize - 8, 0x31410520u | (((s.repair >> 4) & 3u) << 12));
    if (s.repair & 8) put_word(blob, kBlobSize - 4, folded_sum(blob, kBlobSize - 4));
    static TColorShareData share, share_b;
    r.fill(&share);
    share_b = share;
    static TPQTransitionInput in[4];
    for (auto& t : in) {
        InitialTColorReg(t.reg);
        r.patch_words(&t.reg, 12);
    }
    t_is13Bit = s.flags & 1;
    std::unique_ptr<Run> a(new Run()), b(new Run());
    uint8_t blob_b[kBlobSize];
    std::memcpy(blob_b, blob, sizeof blob);
    run(*a, s, blob, &share, in);
    run(*b, s, blob_b, &share_b, in);
    for (int f = 0; f < s.frames % kMaxFrames; ++f)
        if (std::memcmp(&a->out[f], &b->out[f], sizeof a->out[f]) != 0) vt_fuzz::fail("twin frames differ", f);
    TColorShareData back;
    a->p.getColorShareMemory(&back);
    t_is13Bit = 0;
    return 0;
}
