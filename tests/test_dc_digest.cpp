// Dynamic contrast: digests of long streams through the frame driver, the
// hand-over records and the merge. They pin the exact outputs, so that a
// change made for speed is shown to leave every output word as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

#include "vistune/dc.h"

namespace {

// Running 64-bit hash: each byte is xored into h and the product is taken modulo 2^64, so the
// order of bytes and of calls counts, and one digest can span a whole stream.
struct Digest {
    uint64_t h = 1469598103934665603ull;
    // Hashes the object as it lies in memory, so the result also depends on the machine's byte
    // order and on every byte of a record being set beforehand.
    void add(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
};

enum class Tuning { Defaults, Realistic, AnyWords };

struct StreamCase {
    const char* name;
    Tuning tuning;
    uint32_t seed;
    uint64_t digest;
};

// Both ends are included: pick(rng, 12, 16) is 12 + rng() % 5. Plain % gives the same draws with
// every standard library, which std::uniform_int_distribution does not promise and the digests
// need.
uint32_t pick(std::mt19937& rng, uint32_t lo, uint32_t hi) { return lo + rng() % (hi - lo + 1); }

// Two draws a word: the first picks the kind, the second the value. Values next to 2^32 and 2^31
// are favoured because sums wrap and signs flip there.
uint32_t any_word(std::mt19937& rng) {
    switch (rng() % 4) {
        case 0: return rng();
        case 1: return rng() % 300;
        case 2: return 0xFFFFFFFFu - rng() % 4;
        default: return 0x80000000u + rng() % 4;
    }
}

// Tuning words in the ranges a tuning engineer uses, switches on and off.
void realistic_tuning(std::mt19937& rng, ADLReg* r) {
    // Each assignment takes its draws in turn, so adding, dropping or moving one shifts the later
    // values and with them the digests of the realistic streams.
    r->bBSOnOff = pick(rng, 0, 1);
    r->bWSOnOff = pick(rng, 0, 1);
    r->bStrongBSOffset = pick(rng, 0, 1);
    r->bStrongWSOffset = pick(rng, 0, 1);
    r->bBSAdaptiveLmt = pick(rng, 0, 1);
    r->bWSAdaptiveLmt = pick(rng, 0, 1);
    r->bLevelLowBnd = rng() % 4 == 0 ? pick(rng, 0, 4) : 0;
    r->bLevelHighBnd = rng() % 4 == 0 ? pick(rng, 12, 16) : 16;
    r->bMaxDiffThreshold = pick(rng, 0, 20);
    r->bTotalDiffThreshold = pick(rng, 0, 80);
    r->bAPLDiffThreshold = pick(rng, 0, 80);
    r->bADLWeight1 = pick(rng, 0, 20);
    r->bADLWeight2 = pick(rng, 0, 30);
    r->bADLWeight3 = pick(rng, 0, 60);
    r->bMIDACGain = pick(rng, 64, 200);
    r->bBSLevel = pick(rng, 0, 4);
    r->bWSLevel = pick(rng, 0, 4);
    r->bIIRStrength = pick(rng, 0, 8);
    r->bSpikeWeightLowBnd = pick(rng, 0, 64);
    r->bSpikeThLow = pick(rng, 100, 250);
    // This range overlaps the one above, so the low threshold can exceed the high one, as with 250
    // and 200.
    r->bSpikeThHigh = pick(rng, 200, 400);
    r->bSpikeBlendmethod = pick(rng, 0, 2);
    r->bIIRStrengthSpike = pick(rng, 0, 4);
    r->bSkinBlendmethod = pick(rng, 0, 2);
    r->bIIRStrengthSkin = pick(rng, 0, 4);
    r->bSkinWgtSlope = pick(rng, 0, 120);
    r->bHistDiffEn = pick(rng, 0, 1);
    r->bCPercentTh = pick(rng, 0, 40);
    r->bCPercentSlope = pick(rng, 0, 20);
    r->bCStepUpperBnd = pick(rng, 16, 96);
    r->bContourFallbackThL = pick(rng, 100, 240);
    r->DarkSceneSlope = pick(rng, 0, 16);
    r->BinomialTh = pick(rng, 40, 120);
    r->BinomialSlope = pick(rng, 0, 16);
    r->bCtrlCboostGainEn = 1;
    r->bAdapCboostGainEn = pick(rng, 0, 1);
    r->bCboostGainL = pick(rng, 32, 128);
    r->bCboostContourThL = pick(rng, 0, 100);
    r->bCboostContourThH = pick(rng, 50, 250);
    r->bIIRStrengthCboost = pick(rng, 0, 63);
    r->bYGammaIdx1 = pick(rng, 0, 11);
    r->bYGammaIdx2 = pick(rng, 0, 13);
    r->bSmoothSceneChangeEn = pick(rng, 0, 1);
    r->bMaxCurveDiffAllowed = pick(rng, 0, 8);
}

// A frame around a scene whose histogram peaks at `centre`, every bin
// populated, with a little noise.
ADLInput frame(std::mt19937& rng, int centre, uint32_t hdr) {
    ADLInput in{};
    for (int i = 0; i < 17; ++i) {
        const int d = i - centre;
        // Falls off with the square of the distance: before noise the peak holds 90300, its
        // neighbours 45300 and a bin four away 5594. The 300 keeps far bins from being empty.
        in.LumaHist[i] = 300u + 90000u / (1u + static_cast<unsigned>(d * d)) + rng() % 2000;
        in.ContourHist[i] = in.LumaHist[i] / (2 + rng() % 8);
    }
    in.ImgArea = rng() % 2 ? 1920u * 1080u : 0x40000u;
    // The mean level comes out as 16 * centre plus 0 to 3. At most that is 2073600 * 259, which
    // still fits 32 bits.
    in.LumaSum = in.ImgArea * static_cast<uint32_t>(centre * 16 + rng() % 4);
    in.ColorHist = rng() % 200000;
    in.LmtFullSwitch = rng() % 4 != 0;
    in.VideoImgSwitch = rng() % 40 == 0 ? 1 : 0;
    in.dync_cboost_yoffset = rng() % 32;
    in.HDR_Mode = hdr;
    return in;
}

// Leaves the shared smoothing kernel built from weights no stream uses, so
// that each stream starts from the same cache whatever ran before it.
void reset_kernel_cache() {
    CPQDCFW other;
    // realistic_tuning stops at 20, 30 and 60 for these three weights; wider ranges there would
    // need other values here.
    other.pADLReg->bADLWeight1 = 63;
    other.pADLReg->bADLWeight2 = 62;
    other.pADLReg->bADLWeight3 = 61;
    uint16_t h[17] = {0}, c[17];
    h[8] = 512;
    other.LocalHistEqualized(h, 1, c);
}

uint64_t run_stream(const StreamCase& c) {
    reset_kernel_cache();
    std::mt19937 rng(c.seed);
    Digest d;
    CPQDCFW fw;
    uint32_t* reg = reinterpret_cast<uint32_t*>(fw.pADLRegSDR);
    uint32_t* regHdr = reinterpret_cast<uint32_t*>(fw.pADLRegHDR);
    if (c.tuning == Tuning::Realistic) {
        realistic_tuning(rng, fw.pADLRegSDR);
        realistic_tuning(rng, fw.pADLRegHDR);
    } else if (c.tuning == Tuning::AnyWords) {
        // The comma operator fixes the order of the draws: the SDR word first, then the HDR word.
        for (int i = 0; i < 87; ++i) reg[i] = any_word(rng), regHdr[i] = any_word(rng);
        // Set after the random words, since a frame with the switch off just writes the identity
        // curve and would leave the digest little to check.
        fw.pADLRegSDR->bALOnOff = fw.pADLRegHDR->bALOnOff = 1;
    }
    *fw.pADLReg = *fw.pADLRegSDR;
    uint32_t hdr = 0;
    int centre = 4;
    // Kept across frames, so a field that a frame leaves unwritten is hashed again with its old
    // value.
    ADLOutput out{};
    for (int f = 0; f < 240; ++f) {
        if (rng() % 17 == 0) centre = static_cast<int>(rng() % 17);  // a cut
        if (rng() % 50 == 0) hdr = rng() % 3;
        ADLInput in = frame(rng, centre, hdr);
        // The tuning is tested first, so the other streams spend no draw here.
        if (c.tuning == Tuning::AnyWords && rng() % 3 == 0) {
            uint32_t* iw = reinterpret_cast<uint32_t*>(&in);
            for (int i = 0; i < 41; ++i) iw[i] = any_word(rng);
            in.HDR_Mode = hdr;
        }
        if (rng() % 25 == 0) {  // a split frame
            ADLInput p0 = frame(rng, centre, hdr), p1 = frame(rng, centre, hdr);
            DualInfoDync info{};
            uint32_t* w = reinterpret_cast<uint32_t*>(&info);
            for (int i = 0; i < 70; ++i) w[i] = rng() % 4000;
            fw.combineDyncDualPipeInput(p0, p1, in, info, 0, 0, 0, 0);
        }
        fw.onCalculate(in, &out);
        d.add(&out, sizeof out);
        DCPreTempData pre;
        DCsharedata share;
        fw.getDCPreTempData(&pre);
        fw.getShareMemory(&share);
        d.add(&pre, sizeof pre);
        d.add(&share, sizeof share);
        d.add(fw.pADLReg, sizeof *fw.pADLReg);
        // Both calls come after the hashing, so what they change reaches the digest through the
        // frames that follow.
        if (rng() % 60 == 0) fw.setShareMemory(&share);
        if (rng() % 90 == 0) fw.refreshOutput(&out, &share);
    }
    return d.h;
}

TEST(DcDigest, StreamsKeepTheirExactOutputs) {
    static const StreamCase kCases[] = {
        {"defaults", Tuning::Defaults, 1, 0xa25d5fde6b041684ull},
        {"defaults, other scenes", Tuning::Defaults, 2, 0x1d346eb20dcee4fdull},
        {"realistic tuning", Tuning::Realistic, 3, 0x21a339817bce6eadull},
        {"realistic tuning, other", Tuning::Realistic, 4, 0x6d5184ab063b71c2ull},
        {"realistic tuning, third", Tuning::Realistic, 5, 0x81b4925746c289a1ull},
        {"any words", Tuning::AnyWords, 6, 0x3f16ef7cd5204d21ull},
        {"any words, other", Tuning::AnyWords, 7, 0xd19dff3a8823e65eull},
    };
    for (const StreamCase& c : kCases)
        {
        const uint64_t got = run_stream(c);
        // EXPECT lets the remaining streams run after a mismatch, so a single run prints the new
        // digest of each changed stream.
        EXPECT_EQ(got, c.digest) << c.name << std::hex << ": digest 0x" << got;
    }
}

}  // namespace
