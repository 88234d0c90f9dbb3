// HDR10/HLG per-stream set-up, frame driver, histogram merge and register
// dump, driven the way a host drives them: the feedback record of each
// frame's output goes back in with the next frame's input.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

#include "hdr_stream_support.h"
#include "test_support.h"
#include "vistune/hdr.h"

using namespace vt_test;

namespace {

// One stream, played frame by frame as a host does. Every frame is also
// replayed on a freshly set-up object handed the same input, output and
// record: the two must agree bit for bit.
class HdrStream : public ::testing::Test {
protected:
    // Builds the object, applies the tuning and runs the set-up, which fills the feedback record
    // in both in_ and out_, so the first frame already has a record to restore. A test may call it
    // again to begin another stream, but frames_ is not reset and keeps counting across streams.
    void start(const StreamSetup& s, Tune tune = nullptr) {
        setup_ = s;
        tune_ = tune;
        fw_ = make_object(s.app, tune);
        setup_in_ = make_input(s);
        // in_ is a working copy that the set-up and the frames write to. setup_in_ stays as it was
        // built, so the same set-up can be repeated at any later frame.
        in_ = setup_in_;
        // The whole struct is later compared with memcmp, so bytes that neither the set-up nor a
        // frame writes need a known value.
        std::memset(&out_, 0, sizeof out_);
        fw_->onInitPlatform(&in_, &out_);
    }

    // Repeats the set-up with the same use case, tuning and input as start, and discards its
    // output. The object returned has seen no frame, so whatever it knows of the stream's past
    // must come from the record it is handed.
    std::unique_ptr<CPQHDRFW> fresh_object() {
        auto fw = make_object(setup_.app, tune_);
        DHDRINPUT in = setup_in_;
        std::unique_ptr<DHDROUTPUT> scratch(new DHDROUTPUT());
        fw->onInitPlatform(&in, scratch.get());
        return fw;
    }

    // Plays one frame and then its replay. The default 0xFFFFFFFF means "keep the use case";
    // another value is stored in in_.application and stays in force for later frames too.
    void frame(const Histogram& h, uint32_t app = 0xFFFFFFFFu) {
        std::memcpy(in_.RGBmaxHistogram_1, h.w, sizeof h.w);
        if (app != 0xFFFFFFFFu) in_.application = static_cast<APPLICATION_E>(app);
        // Both structs are copied before the call because onCalculate may write to either. The old
        // output matters as well: some paths leave fields as they were, the gain curve in use case
        // 3 for example, so the replay has to start from the same contents.
        const DHDRINPUT in_before = in_;
        const DHDROUTPUT out_before = out_;
        fw_->onCalculate(&in_, &out_);

        auto fresh = fresh_object();
        DHDRINPUT in2 = in_before;
        std::unique_ptr<DHDROUTPUT> out2(new DHDROUTPUT(out_before));
        fresh->onCalculate(&in2, out2.get());
        // A mismatch here means that the frame used state held in the object and not carried by
        // the record.
        EXPECT_EQ(0, std::memcmp(out2.get(), &out_, sizeof out_)) << "frame " << frames_ << " output differs";
        EXPECT_EQ(0, std::memcmp(&in2, &in_, sizeof in_)) << "frame " << frames_ << " input differs";
        check_curve_registers();

        in_.HDRFW_FBMV = out_.HDRFW_FBMV;  // the host hands the record back
        ++frames_;
    }

    // The engine's curve registers: knees within 0..65535 and non-decreasing
    // (the end knee never falls below knee 15), slopes within 0..0x7FFFF.
    void check_curve_registers() {
        const uint32_t p[16] = {out_.reg_p1,  out_.reg_p2,  out_.reg_p3,  out_.reg_p4,  out_.reg_p5,  out_.reg_p6,
                                out_.reg_p7,  out_.reg_p8,  out_.reg_p9,  out_.reg_p10, out_.reg_p11, out_.reg_p12,
                                out_.reg_p13, out_.reg_p14, out_.reg_p15, out_.reg_p16};
        for (int k = 0; k < 16; ++k) {
            EXPECT_LE(p[k], 65535u);
            // Knee 1 has no predecessor, so the order check starts with the second entry. Equal
            // neighbours are allowed, as curves that reach full scale early repeat 65535.
            if (k) {
                EXPECT_LE(p[k - 1], p[k]) << "knee " << k + 1;
            }
        }
        // The slopes are walked as two runs, 0 to 4 and 5 to 15, each from a pointer to its first
        // field. The fields of a run must therefore stay adjacent and in order in the output
        // struct.
        const uint32_t* s0 = &out_.reg_slope0;
        const uint32_t* s5 = &out_.reg_slope5;
        for (int k = 0; k < 5; ++k) EXPECT_LE(s0[k], 0x7FFFFu);
        for (int k = 0; k < 11; ++k) EXPECT_LE(s5[k], 0x7FFFFu);
    }

    const HDRFWFeedbackMemberVariable& rec() const { return out_.HDRFW_FBMV; }
    // The live object's register block. A change made through it after start does not reach the
    // replay object, which knows only tune_, so it must not be one that alters a frame's output.
    HDRFWReg& reg() { return *fw_->pHDRFWReg; }
    // Compares the complete curve byte by byte, so the argument must have as many entries as
    // GainCurve. A blend of two pool curves would not pass.
    bool gain_is(const int32_t* curve) const {
        return std::memcmp(out_.GainCurve, curve, sizeof out_.GainCurve) == 0;
    }

    StreamSetup setup_;
    Tune tune_ = nullptr;
    std::unique_ptr<CPQHDRFW> fw_;
    DHDRINPUT setup_in_, in_;
    DHDROUTPUT out_;
    int frames_ = 0;
};


// ---------------------------------------------------------------------------
// Streams
// ---------------------------------------------------------------------------

TEST_F(HdrStream, Hdr10DynamicSceneCutsFadesAndGainClimb) {
    start({});
    EXPECT_EQ(rec().tgt_nits, 500u);
    EXPECT_EQ(rec().hw_src_nits, 4096u);
    // With the target still at the panel's 500 nits there is nothing to gain, and the index starts
    // at pool entry 0.
    EXPECT_TRUE(gain_is(GainCurve_pool[0]));

    // Several equal frames let the target settle on the dark scene before its value is taken as
    // the base for the cut.
    for (int i = 0; i < 6; ++i) frame(dark_scene());
    const uint32_t dark_tgt = rec().tgt_nits;

    // Cut to a bright scene: the target jumps to the scene's own, then the
    // gain-curve index climbs exactly one step a frame while the scene holds.
    frame(bright_scene());
    EXPECT_EQ(rec().scene_change_flag, 1u);
    EXPECT_GT(rec().tgt_nits, 1000u + dark_tgt);
    uint32_t prev_idx = rec().gain_curve_idx_1;
    for (int i = 0; i < 30; ++i) {
        frame(bright_scene());
        const uint32_t idx = rec().gain_curve_idx_1;
        // The climb ends at index 24, so the expected value is capped there. Thirty frames are
        // enough to reach it even from index 0, which the check after the loop confirms.
        EXPECT_EQ(idx, std::min(prev_idx + 1, 24u)) << "frame " << frames_;
        EXPECT_TRUE(gain_is(GainCurve_pool[idx])) << "frame gain is pool curve " << idx;
        prev_idx = idx;
    }
    EXPECT_EQ(prev_idx, 24u);

    // Fade down to dark: bounded target steps on frames without a scene change.
    for (int top = 56; top >= 21; top -= 5) {
        const uint32_t before = rec().tgt_nits;
        frame(mid_scene(top));
        // Frames flagged as a scene change are exempt, since there the target may jump by any
        // amount.
        if (!rec().scene_change_flag) {
            // Widening to 64 bits before subtracting keeps a falling target negative. In uint32_t
            // a step from 900 to 800 would come out as 4294967196 and fail the bound.
            const int64_t step = static_cast<int64_t>(rec().tgt_nits) - before;
            EXPECT_LE(std::llabs(step), 160) << "low-flicker bound on frame " << frames_;
        }
        EXPECT_LE(rec().tgt_nits, reg().tgt_nits_upper_limit);
        EXPECT_EQ(reg().target_nits, rec().tgt_nits);
    }
    // A frame whose histogram is invalid keeps the statistics and the
    // target: the carried values pass through the record unchanged.
    const HDRFWFeedbackMemberVariable before = rec();
    // Clearing this input flag is what marks the histogram invalid. The bright histogram is still
    // copied in, so a frame that used it by mistake would move the target.
    in_.iHWReg.reg_hist_en = 0;
    frame(bright_scene());
    in_.iHWReg.reg_hist_en = 1;
    EXPECT_EQ(rec().fw_tgt_nits, before.fw_tgt_nits);
    // The new record's "_1" values are compared with the unsuffixed ones of the record before,
    // because the current value becomes the previous one even on a frame without statistics.
    EXPECT_EQ(rec().panel_sdr_nits_1, before.panel_sdr_nits);
    EXPECT_EQ(rec().tgt_nits_1, before.tgt_nits);
    frame(bright_scene());
    // The frame counter advances once per frame beyond the set-up's.
    EXPECT_EQ(rec().iCurrFrmNum_Fw, static_cast<uint32_t>(frames_ + 1));
}

// Turns the low-flicker mode off for a test that needs the target to fall by more than half in a
// single frame.
void low_flicker_off(HDRFWReg& r) { r.low_flicker_mode_en = 0; }

TEST_F(HdrStream, DarkSceneCutDropsGainIndexAtOnce) {
    start({}, low_flicker_off);
    for (int i = 0; i < 3; ++i) frame(dark_scene());
    for (int i = 0; i < 30; ++i) frame(bright_scene());
    // The rest of the test means nothing unless the index starts from the top, so this stops the
    // test at once instead of only recording a failure.
    ASSERT_EQ(rec().gain_curve_idx_1, 24u);
    const uint32_t bright_tgt = rec().tgt_nits;
    frame(dark_scene());
    ASSERT_EQ(rec().scene_change_flag, 1u);
    // Adding 250, half the divisor, turns the truncating division into rounding. A target of 700
    // gives (200 * 27 + 250) / 500 = 11, where the exact value is 10.8. The subtraction is
    // unsigned, so the target must not be below the panel's 500.
    EXPECT_LT(rec().tgt_nits, bright_tgt / 2);
    // The index the darker target asks for, (tgt - panel) * 27 / panel rounded.
    const uint32_t want = ((rec().tgt_nits - 500u) * 27u + 250u) / 500u;
    EXPECT_EQ(rec().gain_curve_idx_1, want);
    // An index below 23 is at least two under the 24 held before the cut, so a change of one step
    // a frame could not have produced it.
    EXPECT_LT(want, 23u);
    EXPECT_TRUE(gain_is(GainCurve_pool[want]));
}

// Uses two unlike scenes in a row, so that arrays stored in the wrong role differ visibly from the
// right ones.
TEST_F(HdrStream, RecordCarriesStatisticsInTheirRoles) {
    start({});
    frame(dark_scene());
    frame(bright_scene());
    // After the swap the record's "_1" arrays hold this frame's statistics,
    // the others the frame before; the next restore puts them back in role.
    const HDRFWFeedbackMemberVariable r = rec();
    const HDRFWMemberVariable& mv = *fw_->pHDRFWMV;
    EXPECT_EQ(0, std::memcmp(r.hist_70_100_percent_nits_1, mv.hist_70_100_percent_nits_1, 33 * 4));
    EXPECT_EQ(0, std::memcmp(r.hist_70_100_percent_nits, mv.hist_70_100_percent_nits, 33 * 4));
    // Guards the two checks above: if both arrays held the same data, a mix-up of the roles would
    // go unseen.
    EXPECT_NE(0, std::memcmp(r.hist_70_100_percent_nits, r.hist_70_100_percent_nits_1, 33 * 4));
    EXPECT_GT(r.hist_70_100_percent_nits_1[32], r.hist_70_100_percent_nits[32]) << "bright frame is the latest";
    frame(bright_scene());
    // One frame later, what was the latest set of statistics must have become the older one.
    EXPECT_EQ(0, std::memcmp(rec().hist_70_100_percent_nits, r.hist_70_100_percent_nits_1, 33 * 4));
}

// Calls the restore and the save back to back with no frame between them, so the record must
// return word for word. A field that one of the two forgets, or maps to another place, breaks the
// comparison.
TEST_F(HdrStream, RecordRoundTripThroughWorkingState) {
    start({});
    HDRFWFeedbackMemberVariable r;
    uint32_t* w = reinterpret_cast<uint32_t*>(&r);
    // The multiplier is odd, so different indices give different words modulo 2^32. Swapped
    // neighbours therefore cannot pass as equal.
    for (size_t i = 0; i < sizeof r / 4; ++i) w[i] = static_cast<uint32_t>(i * 2654435761u);
    // This word is set to 0 instead of keeping its pattern value, and the comparison at the end
    // expects 0 back.
    r.reg_p[0] = 0;
    in_.HDRFW_FBMV = r;
    fw_->setting_by_feedbackMV(&in_, fw_->pHDRFWMV);
    DHDROUTPUT o;
    std::memset(&o, 0, sizeof o);
    fw_->feedbackMV_setting(fw_->pHDRFWMV, &o);
    EXPECT_EQ(0, std::memcmp(&o.HDRFW_FBMV, &r, sizeof r));
}

// The default tuning on a 500-nit panel reaches full output before knee 15
// (63999): the set-up's end knee would fall back to 21421. It stays at knee 15.
TEST_F(HdrStream, SetUpEndKneeNeverRunsBackwards) {
    start({});
    EXPECT_EQ(out_.reg_p15, 63999u);
    EXPECT_EQ(out_.reg_p16, 63999u);
    // No expectation follows the loop because frame itself checks the order of the knees on each
    // of the three frames.
    for (int i = 0; i < 3; ++i) frame(bright_scene());
}

// Builds on the static tuning and adds only the truncate mode, so the target stays at the panel's
// brightness as well.
void static_truncate(HDRFWReg& r) { static_mode(r); r.tone_mapping_truncate_mode = 1; }

TEST_F(HdrStream, Hdr10StaticModeScalesTemplateToPanel) {
    start({}, static_mode);
    EXPECT_TRUE(gain_is(GainCurve_pool[7]));
    for (int i = 0; i < 4; ++i) {
        // Dark and bright scenes alternate to show that the statistics move neither the target nor
        // the gain curve in static mode.
        frame(i % 2 ? bright_scene() : dark_scene());
        EXPECT_TRUE(gain_is(GainCurve_pool[7]));
        EXPECT_EQ(rec().tgt_nits, 500u);
        // Knees 1..15 scale by 500/4096 (the end knee goes to the refine).
        EXPECT_EQ(out_.reg_p1, reg().sw_p[1] * 500u / 4096u);
        EXPECT_EQ(out_.reg_p2, reg().sw_p[2] * 500u / 4096u);
        // A slope scales by the inverse of the knee factor, because the same output rise now takes
        // a shorter input range. The 16 removes the template's four extra fraction bits. A
        // template slope of 65536 gives 65536 * 4096 / 8000 = 33554, and results above 0x7FFFF are
        // limited to that value.
        EXPECT_EQ(out_.reg_slope0, std::min(reg().sw_slope[0] * 4096u / (16u * 500u), 0x7FFFFu));
    }
}

TEST_F(HdrStream, TruncateModeClipsAtPanelBrightness) {
    start({}, static_truncate);
    // Set-up and every static frame: one segment up to the panel's level.
    // The curve is at full output from knee 1 on, so the refinement's end
    // knee stays at knee 15 (65535) rather than falling back to 8000.
    for (int i = 0; i < 4; ++i) {
        // 65535 * 500 / 4096 is 7999.87, cut to 7999. The checks stand before the frame call, so
        // the first pass tests the set-up and the next three test the frames played so far.
        EXPECT_EQ(out_.reg_p1, 7999u);
        for (const uint32_t* p = &out_.reg_p2; p <= &out_.reg_p5; ++p) EXPECT_EQ(*p, 65535u);
        for (const uint32_t* p = &out_.reg_p6; p < &out_.reg_p16; ++p) EXPECT_EQ(*p, 65535u);
        EXPECT_EQ(out_.reg_p16, 65535u);
        // A slope of 4096 is unity. Stretched by 4096 / 500 it becomes 33554.43, which is cut to
        // 33554 and repeated in every slope register.
        for (const uint32_t* s = &out_.reg_slope0; s <= &out_.reg_slope4; ++s) EXPECT_EQ(*s, 33554u);
        for (const uint32_t* s = &out_.reg_slope5; s <= &out_.reg_slope15; ++s) EXPECT_EQ(*s, 33554u);
        frame(bright_scene());
    }
}

TEST_F(HdrStream, HlgUsesPoolCurveOfPanelAndIdentityTone) {
    start({0, kHlg, 9, 9, 600, 1, 0});
    // The index is the panel's brightness in whole hundreds less one, so 600 nits gives 600 / 100
    // - 1 = 5.
    EXPECT_EQ(reg().hlg_gain_curve_idx, 5u);
    EXPECT_EQ(out_.input_gamma, 1u);
    EXPECT_EQ(out_.reg_maxRGB_weight, 0u);
    EXPECT_EQ(rec().hw_src_nits, 1200u);
    EXPECT_TRUE(gain_is(GainCurve_pool_hlg[5]));
    for (int i = 0; i < 4; ++i) {
        frame(bright_scene());
        EXPECT_TRUE(gain_is(GainCurve_pool_hlg[5]));
        // The first knee already lies at full scale and 4096 is a slope of 1, so the first segment
        // alone maps the whole range onto itself.
        EXPECT_EQ(out_.reg_p1, 65535u);
        EXPECT_EQ(out_.reg_slope0, 4096u);
        EXPECT_EQ(out_.reg_slope15, 4096u);
    }
}

// The last argument is the black level in units of 1/10000 nit. The peak of 1000 nits is 10000000
// such units, and (10000000 - 5) / 100 gives 99999 out of 100000, the factor expected on each gain
// entry.
TEST_F(HdrStream, HlgBlackLevelScalesOnlyTheSetUpCurve) {
    start({0, kHlg, 9, 9, 1000, 1, 5});
    // The product is formed in 64 bits because an entry near 65536 times 99999 is about 6.5
    // billion, more than 32 bits hold. ASSERT stops at the first bad entry and so avoids up to
    // 1024 messages.
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(out_.GainCurve[i], static_cast<uint32_t>(static_cast<uint64_t>(GainCurve_pool_hlg[9][i]) * 99999u / 100000u))
            << i;
    // (5 * 65536 - 1) / 10000000 is below 1, so integer division leaves 0 although the black level
    // is not zero.
    EXPECT_EQ(out_.hlg_beta, 0u);
    frame(bright_scene());
    EXPECT_TRUE(gain_is(GainCurve_pool_hlg[9])) << "frames use the unscaled curve";
}

TEST_F(HdrStream, HlgBlackLevelAbovePeakIsIgnored) {
    vt_test::LogCapture log;
    // 10000001 is one unit above the 1000-nit peak. The level is dropped with a log line that
    // mentions Lb, and the curve and beta come out as if no black level had been given.
    start({0, kHlg, 9, 9, 1000, 1, 10000001});
    EXPECT_TRUE(gain_is(GainCurve_pool_hlg[9]));
    EXPECT_EQ(out_.hlg_beta, 0u);
    EXPECT_TRUE(log.count("PQ_HDR", "Lb") > 0);
    // A valid black level of 0.5 nit on a 100-nit panel.
    start({0, kHlg, 9, 9, 100, 1, 5000});
    // The peak is now 1000000 units, so the factor is 9950 / 10000 and the last entry becomes
    // 65208. Beta is 327679999 / 1000000, cut to 327.
    EXPECT_EQ(out_.GainCurve[1023], static_cast<uint32_t>(65536ull * ((1000000 - 5000) / 100) / 10000));
    EXPECT_EQ(out_.hlg_beta, (5000u * 65536u - 1u) / 1000000u);
}

// A transfer that is neither PQ nor HLG takes a source of 100 nits, and the scene statistics must
// have no effect on either curve.
TEST_F(HdrStream, OtherTransferGivesIdentityAndUnityGain) {
    start({0, kSdr2020, 9, 9, 500, 0, 0});
    EXPECT_EQ(out_.input_gamma, 3u);
    EXPECT_EQ(rec().hw_src_nits, 100u);
    for (int i = 0; i < 3; ++i) {
        frame(dark_scene());
        EXPECT_TRUE(gain_is(GainCurve_pool[0]));
        EXPECT_EQ(out_.reg_p1, 65535u);
        EXPECT_EQ(out_.reg_slope7, 4096u);
    }
}

TEST_F(HdrStream, UseCasesPlayFrameByFrame) {
    // Each use case over PQ and HLG streams: the bit-identical replay of
    // every frame checks the restore and the record on each path.
    for (uint32_t app = 0; app <= 5; ++app) {
        for (uint32_t transfer : {kPq, kHlg}) {
            start({app, transfer, 9, 9, 700, 0, 0, 1920, 1080});
            for (int i = 0; i < 4; ++i) frame(i % 2 ? bright_scene() : dark_scene());
            if (app == 3) {
                // Use case 3 leaves the record untouched, so the counter still shows the 1 that
                // the set-up wrote.
                EXPECT_EQ(rec().iCurrFrmNum_Fw, 1u) << "network curve frames leave the record";
            } else {
                // One from the set-up plus one for each of the four frames.
                EXPECT_EQ(rec().iCurrFrmNum_Fw, 5u);
                // The register block's gamut matrix reaches the output every frame.
                EXPECT_EQ(0, std::memcmp(&out_.c00, &reg().c00, 10 * 4));
            }
        }
    }
}

void queue8(HDRFWReg& r) { r.maxFCLL_Queue_size = 8; }
void queue0(HDRFWReg& r) { r.maxFCLL_Queue_size = 0; }
void queue40(HDRFWReg& r) { r.maxFCLL_Queue_size = 40; }

// Starts from position 0 with a queue of eight entries and plays ten frames, enough to pass the
// end once and go on.
TEST_F(HdrStream, MaxFcllQueueWrapsWithinItsSize) {
    start({}, queue8);
    std::vector<uint32_t> seen;
    for (int i = 0; i < 10; ++i) {
        // Position and value are read before the frame, because frame replaces the record in in_
        // with the new one at its end.
        const uint32_t old_idx = in_.HDRFW_FBMV.idx;
        const uint32_t maxfcll = in_.HDRFW_FBMV.maxFCLL;
        frame(i % 3 ? dark_scene() : bright_scene());
        // A frame stores the value brought by the incoming record at that record's position, and
        // only then moves the position on.
        EXPECT_EQ(fw_->pHDRFWMV->maxFCLL_Queue[old_idx], maxfcll);
        seen.push_back(rec().idx);
    }
    // The position is taken modulo the size: after 7 comes (7 + 1) % 8 = 0.
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 0, 1, 2}));
}

TEST_F(HdrStream, MaxFcllQueueOutOfRangeSizeOrPositionStaysInside) {
    struct Case {
        Tune tune;
        uint32_t record_idx;
        uint32_t next_idx;
    };
    // A size of 0 keeps the position at 0. A size of 40 is held to 32 entries, so 31 wraps to 0
    // while 30 still moves to 31. With the default size, positions 1000 and 20 are both out of
    // range and count as 0, which makes the next one 1.
    const Case cases[] = {{queue0, 0, 0}, {queue40, 31, 0}, {queue40, 30, 31}, {nullptr, 1000, 1}, {nullptr, 20, 1}};
    for (const Case& c : cases) {
        start({}, c.tune);
        // Written straight into the input record after the set-up, to imitate a host that hands
        // back a damaged or stale position.
        in_.HDRFW_FBMV.idx = c.record_idx;
        const uint32_t frame_count = fw_->pHDRFWMV->iCurrFrmNum_Fw;
        frame(dark_scene());
        EXPECT_EQ(rec().idx, c.next_idx) << "record idx " << c.record_idx;
        EXPECT_EQ(fw_->pHDRFWMV->iCurrFrmNum_Fw, rec().iCurrFrmNum_Fw);
        (void)frame_count;
    }
}

TEST_F(HdrStream, AiCurveFramesLeaveGainAndRecord) {
    start({});
    frame(dark_scene());
    frame(bright_scene());
    // Taken after two ordinary frames, so the gain curve and record that must survive have real
    // contents and are not just those of the set-up.
    const DHDROUTPUT before = out_;
    // The first four and the last are ordinary slopes; the other three are values that a plain
    // conversion to an integer would not handle in a defined or usable way: not a number, far too
    // large, and negative.
    const float nn[8] = {1.5f, 1.25f, 1.0f, 0.75f, std::numeric_limits<float>::quiet_NaN(), 1e30f, -2.0f, 0.5f};
    std::memcpy(in_.NNSceneProbability, nn, sizeof nn);
    // Switches a stream that was set up for use case 0 to use case 3 for this frame.
    frame(bright_scene(), 3);
    EXPECT_EQ(0, std::memcmp(out_.GainCurve, before.GainCurve, sizeof out_.GainCurve));
    EXPECT_EQ(0, std::memcmp(&out_.HDRFW_FBMV, &before.HDRFW_FBMV, sizeof out_.HDRFW_FBMV));
    // The knees are spaced evenly, 8224 apart: 7967 + 8224 = 16191, and 57311 + 8224 = 65535 at
    // knee 8.
    EXPECT_EQ(out_.reg_p1, 7967u);
    EXPECT_EQ(out_.reg_p2, 16191u);
    EXPECT_EQ(out_.reg_p7, 57311u);
    EXPECT_EQ(out_.reg_p8, 65535u);
    // Slopes are the floats times 4096, so 1.5 gives 6144 and 0.75 gives 3072.
    EXPECT_EQ(out_.reg_slope0, 6144u);
    EXPECT_EQ(out_.reg_slope3, 3072u);
    EXPECT_EQ(out_.reg_slope4, 0u) << "NaN gives 0";
    EXPECT_EQ(out_.reg_slope5, 0x7FFFFu) << "huge saturates, then the register limit";
    EXPECT_EQ(out_.reg_slope6, 0u) << "negative is limited to 0";
    EXPECT_EQ(out_.reg_slope7, 2048u);
    // Only eight slopes are supplied; the last register expects the same value as slope 7.
    EXPECT_EQ(out_.reg_slope15, 2048u);
}

// ---------------------------------------------------------------------------
// Set-up by use case and signal description
// ---------------------------------------------------------------------------

struct Enables {
    // The test below compares this struct with memcmp against one filled from the output. The
    // order here must match both the table rows and that initialiser, and using one field type
    // throughout leaves no padding to disturb the comparison.
    uint32_t H, L, T, B, IE, OE, E, R, IG, Y, RY, S;
};

TEST(HdrSetup, EnablesByUseCaseAndTransfer) {
    struct Case {
        uint32_t app, transfer;
        Enables e;
    };
    // 9 marks a field the case leaves as it was (pre-set to 9).
    const Case cases[] = {
        {0, kPq, {1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 4096}},
        {0, kHlg, {0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1200}},
        {0, kSdr2020, {0, 0, 1, 1, 1, 1, 1, 0, 3, 1, 1, 100}},
        {0, 1, {0, 0, 1, 1, 1, 1, 0, 1, 2, 1, 1, 100}},
        {1, kPq, {0, 0, 0, 0, 9, 9, 1, 0, 3, 1, 1, 100}},
        {2, kPq, {1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 4096}},
        {2, kHlg, {0, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 1200}},
        {3, kPq, {0, 0, 1, 9, 0, 0, 1, 0, 9, 1, 1, 9}},
        {4, kPq, {1, 1, 1, 1, 1, 1, 1, 0, 9, 1, 1, 4096}},
        {4, kHlg, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}},
        {5, kPq, {1, 0, 0, 0, 0, 0, 1, 0, 9, 1, 1, 9}},
        {7, kPq, {0, 0, 0, 9, 9, 9, 1, 0, 3, 1, 1, 100}},
    };
    for (const Case& c : cases) {
        auto fw = make_object(c.app, nullptr);
        // The set-up copies this value into the record, so a case that does not choose a source
        // brightness shows the 9 there.
        fw->pHDRFWMV->hw_src_nits = 9;
        StreamSetup s;
        s.app = c.app;
        s.transfer = c.transfer;
        DHDRINPUT in = make_input(s);
        std::unique_ptr<DHDROUTPUT> o(new DHDROUTPUT());
        // Presetting the fields separates "set to 0" from "not written", which a zeroed output
        // would hide. The value 9 is none that the table expects a case to write.
        for (uint32_t* f : {&o->reg_hist_en, &o->reg_luma_gain_en, &o->tone_map_en, &o->lbox_det_en,
                            &o->input_gamma_en, &o->output_gamma_en, &o->hdr_en, &o->hdr_relay, &o->input_gamma,
                            &o->y2r_en, &o->r2y_en, &o->reg_NR_en})
            *f = 9;
        fw->onInitPlatform(&in, o.get());
        const Enables got{o->reg_hist_en, o->reg_luma_gain_en, o->tone_map_en, o->lbox_det_en,
                          o->input_gamma_en, o->output_gamma_en, o->hdr_en, o->hdr_relay,
                          o->input_gamma, o->y2r_en, o->r2y_en, in.HDRFW_FBMV.hw_src_nits};
        EXPECT_EQ(0, std::memcmp(&got, &c.e, sizeof got)) << "application " << c.app << " transfer " << c.transfer;
        // Use case 4 with a transfer other than PQ writes no enable at all, so this field keeps
        // its 9 there; the remaining cases clear it.
        EXPECT_EQ(o->reg_NR_en, c.app == 4 && c.transfer != kPq ? 9u : 0u);
        EXPECT_EQ(o->output_gamma, 0u);
        EXPECT_EQ(o->application, static_cast<APPLICATION_E>(c.app));
        EXPECT_EQ(o->ccorr_en, 1u);
        EXPECT_EQ(0, std::memcmp(&in.HDRFW_FBMV, &o->HDRFW_FBMV, sizeof in.HDRFW_FBMV)) << "both records written";
    }
}

TEST(HdrSetup, YcbcrBlockForUseCases4And5) {
    for (uint32_t app : {4u, 5u}) {
        auto fw = make_object(app, nullptr);
        StreamSetup s;
        s.app = app;
        s.transfer = kHlg;  // use case 4 with another transfer: no enable, block still written
        s.primaries = 1;
        DHDRINPUT in = make_input(s);
        std::unique_ptr<DHDROUTPUT> o(new DHDROUTPUT());
        fw->onInitPlatform(&in, o.get());
        // Sixteen consecutive words are compared as one block from y2r_input_format on, so the
        // order of those fields in the output matters. The expected block is the same for both use
        // cases, and giving the stream primaries 1 does not change it.
        const uint32_t expect[16] = {3, 8192, 0, 12080, 8192, 64188, 60855, 8192, 15412, 0, 0, 1536, 1536, 0, 0, 0};
        EXPECT_EQ(0, std::memcmp(&o->y2r_input_format, expect, sizeof expect)) << app;
        EXPECT_EQ(o->r2y_output_format, app == 5 ? 1u : 0u);
    }
}

// Each row pairs a panel gamut with a signal description. An enable of 0 means that the matrix is
// switched off but its coefficients are left alone; 77 means that not even the enable is written.
TEST(HdrSetup, FixedGamutMatricesAndFormats) {
    struct Case {
        uint32_t gamut, primaries, matrix;
        uint32_t en;
        int32_t c[9];  // -1: as the output held it
        uint32_t y2r_format;
    };
    const int32_t keep[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    // Coefficients are 17-bit two's complement, so a negative one appears as 131072 plus its
    // value: 129229 stands for -1843.
    std::vector<Case> cases = {
        {1, 1, 1, 1, {5140, 2698, 355, 566, 7533, 93, 134, 721, 7336}, 2},
        {0, 11, 1, 1, {10035, 129229, 0, 130727, 8537, 0, 130911, 130428, 8997}, 2},
        {0, 9, 9, 1, {13603, 126258, 130475, 130052, 9281, 131004, 130923, 130248, 9165}, 0},
        {0, 9, 10, 1, {15466, 123971, 130894, 126460, 13689, 130196, 170, 129856, 9236}, 1},
        {0, 1, 1, 0, {}, 2},
        {1, 9, 9, 0, {}, 0},
        {1, 11, 1, 77, {}, 2},
        {2, 1, 1, 0, {}, 2},
    };
    // Rows without a matrix get -1 in all nine places. Packed coefficients are never negative, so
    // -1 is free to mean "unchanged".
    for (auto& c : cases)
        if (c.en != 1) std::memcpy(c.c, keep, sizeof keep);
    for (const Case& c : cases) {
        auto fw = make_object(0, nullptr);
        StreamSetup s;
        s.gamut = c.gamut;
        s.primaries = c.primaries;
        s.matrix = c.matrix;
        DHDRINPUT in = make_input(s);
        std::unique_ptr<DHDROUTPUT> o(new DHDROUTPUT());
        // 4242 and 77 are marker values, which let the checks tell an untouched field from a
        // written one.
        for (uint32_t* p = &o->c00; p <= &o->c22; ++p) *p = 4242;
        o->gamut_matrix_en = 77;
        fw->onInitPlatform(&in, o.get());
        EXPECT_EQ(o->gamut_matrix_en, c.en) << c.gamut << "/" << c.primaries;
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ((&o->c00)[i], c.c[i] < 0 ? 4242u : static_cast<uint32_t>(c.c[i])) << c.gamut << "/" << c.primaries << " c" << i;
        // The register block keeps what the output holds.
        EXPECT_EQ(0, std::memcmp(&fw->pHDRFWReg->c00, &o->c00, 10 * 4));
        EXPECT_EQ(o->y2r_input_format, c.y2r_format);
    }
}

// Panel gamut 3 takes its matrix from the register block, choosing the set that fits the signal's
// primaries.
TEST(HdrSetup, CustomisedPanelMatrices) {
    auto tune = [](HDRFWReg& r) {
        int32_t* b709 = &r.BT709_c00;
        int32_t* b2020 = &r.BT2020_c00;
        // Mixes plain negative entries such as -100 with one already packed, 131000, because the
        // block may hold either form. The unit is 8192.
        const int32_t m709[9] = {8000, -100, 292, 131000, 8300, -28, 0, 0, 8192};
        for (int i = 0; i < 9; ++i) b709[i] = m709[i];
        for (int i = 0; i < 9; ++i) b2020[i] = (i % 4 == 0) ? 8192 : 0;  // identity
    };
    struct Case {
        uint32_t primaries, matrix;
        uint32_t c[9];
    };
    // Packing -100 gives 131072 - 100 = 130972. In the last row 8192 is 1.0, so -3170 / 8192 is
    // -0.387, 12083 / 8192 is 1.475 and -712 / 8192 is -0.087. Matrix 10 alone brings in the
    // factor T; the row with matrix 9 stays the identity.
    const Case cases[] = {
        // Negative values pack to 17 bits; packed ones pass unchanged.
        {1, 1, {8000, 130972, 292, 131000, 8300, 131044, 0, 0, 8192}},
        {9, 9, {8192, 0, 0, 0, 8192, 0, 0, 0, 8192}},
        // Identity times T: the middle row becomes (-0.387, 1.475, -0.087).
        {9, 10, {8192, 0, 0, 131072 - 3170, 12083, 131072 - 712, 0, 0, 8192}},
    };
    for (const Case& c : cases) {
        auto fw = make_object(0, tune);
        StreamSetup s;
        s.gamut = 3;
        s.primaries = c.primaries;
        s.matrix = c.matrix;
        DHDRINPUT in = make_input(s);
        std::unique_ptr<DHDROUTPUT> o(new DHDROUTPUT());
        fw->onInitPlatform(&in, o.get());
        EXPECT_EQ(o->gamut_matrix_en, 1u);
        EXPECT_EQ(0, std::memcmp(&o->c00, c.c, sizeof c.c)) << c.primaries << "/" << c.matrix;
    }
}

// With 17 bits the signed range is -65536 to 65535. Packing adds 131072 to negative numbers, and
// unpacking subtracts it from values of 65536 and above.
TEST(HdrSetup, TwosComplementPair) {
    auto fw = make_object(0, nullptr);
    EXPECT_EQ(fw->_set2sCompNum(-1843, 17), 129229);
    EXPECT_EQ(fw->_set2sCompNum(8192, 17), 8192);
    EXPECT_EQ(fw->_set2sCompNum(129229, 17), 129229);
    EXPECT_EQ(fw->_Get2sCompNum(129229, 17), -1843);
    EXPECT_EQ(fw->_Get2sCompNum(65535, 17), 65535);
    // 65536 is the first value with the sign bit set; 65535 just above is the last that stays
    // positive.
    EXPECT_EQ(fw->_Get2sCompNum(65536, 17), -65536);
    // No range check: 2^bits is added or taken away, never masked.
    EXPECT_EQ(fw->_Get2sCompNum(131072 + 8192, 17), 8192);
    EXPECT_EQ(fw->_Get2sCompNum(200000, 17), 200000 - 131072);
    // Below the range a single addition is not enough to reach a positive number: -131073 + 131072
    // is -1.
    EXPECT_EQ(fw->_set2sCompNum(-131073, 17), -1);
    EXPECT_EQ(fw->_set2sCompNum(-200000, 17), 131072 - 200000);
    // Samples the signed range in steps of 97; packing and then unpacking must return the starting
    // value.
    for (int v = -65536; v < 65536; v += 97) EXPECT_EQ(fw->_Get2sCompNum(fw->_set2sCompNum(v, 17), 17), v);
}

TEST(HdrSetup, EndKneeBeyond32BitsClampsToFullScale) {
    // Source and target 4096 nits, so the template passes unscaled: knees
    // 1..14 at 940526, knee 15 at 1000, slope 14 2000 and slope 15 1. The
    // end knee is 1000 + (939526 * 2000 + 65535 * 4096) / 1, past 2^31.
    auto tune = [](HDRFWReg& r) {
        // The bracketed sum is 2147483360, still 288 short of 2^31, and it is the added 1000 that
        // goes past it. The arithmetic thus has to be wide up to the last addition, and the clamp
        // to 65535 must come after it.
        for (int k = 1; k <= 14; ++k) r.sw_p[k] = 940526;
        r.sw_p[15] = 1000;
        for (int k = 0; k < 16; ++k) r.sw_slope[k] = 0;
        // Template slopes carry four extra fraction bits, so the wanted 2000 and 1 are written
        // sixteen times larger.
        r.sw_slope[14] = 2000 * 16;
        r.sw_slope[15] = 16;
        r.tone_mapping_truncate_mode = 0;
        // The set-up's own end knee is read from a debug line here, so the flag has to be set
        // before onInitPlatform runs.
        r.DebugFlags = 1u << 6;
    };
    vt_test::LogCapture log;
    auto fw = make_object(0, tune);
    StreamSetup s;
    // Equal source and target brightness make the scale factor 1, which lets the chosen knees
    // reach the end-knee formula unaltered.
    s.panel_nits = 4096;
    DHDRINPUT in = make_input(s);
    std::unique_ptr<DHDROUTPUT> o(new DHDROUTPUT());
    fw->onInitPlatform(&in, o.get());
    EXPECT_EQ(log.count("PQ_HDR", "onInitPlatform: initialize, reg_p16' = 65535"), 1);
}

// From 100 to 1099 nits the index is panel / 100 - 1, so 199 gives 0, 650 gives 5 and 1099 gives
// 9. Values outside that span, including 0 and 99, use index 9.
TEST(HdrSetup, HlgCurveIndexByPanelBrightness) {
    const uint32_t panel[] = {99, 100, 150, 199, 200, 650, 1000, 1099, 1100, 5000, 0};
    const uint32_t idx[] = {9, 0, 0, 0, 1, 5, 9, 9, 9, 9, 9};
    for (size_t i = 0; i < sizeof panel / sizeof panel[0]; ++i) {
        auto fw = make_object(0, nullptr);
        StreamSetup s;
        s.transfer = kHlg;
        s.panel_nits = panel[i];
        DHDRINPUT in = make_input(s);
        std::unique_ptr<DHDROUTPUT> o(new DHDROUTPUT());
        fw->onInitPlatform(&in, o.get());
        EXPECT_EQ(fw->pHDRFWReg->hlg_gain_curve_idx, idx[i]) << panel[i];
    }
}

TEST(HdrSetup, FilterAndWindowsBySize) {
    struct Case {
        uint32_t w, h, filter;
    };
    // The filter changes as soon as either dimension exceeds 1920 by 1080; one extra column or one
    // extra row is enough.
    for (const Case& c : {Case{1920, 1080, 0}, Case{1921, 1080, 1}, Case{1920, 1081, 1}, Case{3840, 2160, 1}}) {
        auto fw = make_object(0, nullptr);
        StreamSetup s;
        s.width = c.w;
        s.height = c.h;
        DHDRINPUT in = make_input(s);
        std::unique_ptr<DHDROUTPUT> o(new DHDROUTPUT());
        fw->onInitPlatform(&in, o.get());
        EXPECT_EQ(o->reg_filter_no, c.filter);
        EXPECT_EQ(o->DNpos, c.h - 1);
        EXPECT_EQ(o->hist_end_y, c.h - 1);
        EXPECT_EQ(o->hist_end_x, c.w - 1);
        EXPECT_EQ(o->reg_nr_strength, 4u);
    }
}

// ---------------------------------------------------------------------------
// Histogram window
// ---------------------------------------------------------------------------

TEST(HdrFrame, LetterboxWindows) {
    auto fw = make_object(0, nullptr);
    struct Case {
        uint32_t lbox, res_change, up, dn, begin, end;
    };
    // A box of 800 lines is used as it is, while the smaller ones are widened: 500 to 540 becomes
    // 470 to 570. Near an edge the result stays within 0 to 1079. A box whose top lies below its
    // bottom passes through unchanged. With detection off, or on a resolution change, the window
    // covers the full height.
    const Case cases[] = {
        {1, 0, 140, 940, 140, 940}, {1, 0, 300, 700, 216, 1047}, {1, 0, 500, 540, 470, 570},
        {1, 0, 10, 30, 0, 99},      {1, 0, 1050, 1070, 980, 1079}, {1, 0, 940, 140, 940, 140},
        {0, 0, 140, 940, 0, 1079},  {1, 1, 140, 940, 0, 1079},
    };
    for (const Case& c : cases) {
        StreamSetup s;
        s.width = 1920;
        s.height = 1080;
        DHDRINPUT in = make_input(s);
        in.iHWReg.lbox_det_en = c.lbox;
        in.resolution_change = c.res_change;
        in.iHWReg.UPpos = c.up;
        in.iHWReg.DNpos = c.dn;
        // The horizontal limits are passed on from the input, so they get values that differ from
        // the full width.
        in.hist_begin_x = 12;
        in.hist_end_x = 1900;
        DHDROUTPUT o;
        fw->histogram_window_fw(&in, &o, fw->pHDRFWReg);
        EXPECT_EQ(o.hist_begin_y, c.begin) << c.up << ".." << c.dn;
        EXPECT_EQ(o.hist_end_y, c.end) << c.up << ".." << c.dn;
        EXPECT_EQ(o.hist_begin_x, 12u);
        EXPECT_EQ(o.hist_end_x, 1900u);
    }
}

// ---------------------------------------------------------------------------
// Register refresh
// ---------------------------------------------------------------------------

TEST(HdrFrame, RegisterRefreshRederivesFormatUnderDebugOverride) {
    struct Case {
        uint32_t override_en, transfer, app;
        uint32_t IG, E, R, H, L, S, y2r_format;
    };
    // 9 marks a field left as it was (pre-set to 9).
    const Case cases[] = {
        {1, 1, 0, 2, 0, 1, 0, 0, 100, 1},   {1, kSdr2020, 0, 2, 1, 0, 0, 0, 100, 1},
        {1, kPq, 0, 0, 1, 0, 1, 1, 4096, 1}, {1, kHlg, 0, 1, 1, 0, 0, 1, 1200, 1},
        {1, 7, 0, 9, 1, 1, 0, 0, 9, 1},      {1, kPq, 5, 0, 1, 0, 1, 1, 4096, 3},
        {0, kPq, 5, 9, 9, 9, 9, 9, 9, 9},
    };
    for (const Case& c : cases) {
        auto fw = make_object(0, nullptr);
        HDRFWReg& r = *fw->pHDRFWReg;
        // The set-up is not run in this test, so the register block holds only the object's
        // defaults and what is written here.
        r.source_VUI_debug_en = c.override_en;
        r.HDR2SDR_STMDInfo.u4ColorPrimaries = 9;
        r.HDR2SDR_STMDInfo.u4MatrixCoeffs = 10;
        r.HDR2SDR_STMDInfo.u4TransformCharacter = c.transfer;
        // Markers for two registers that the refresh changes only in certain cases: HLG clears
        // mode_weight, and transfer 7 writes 7 to sw_eotf_table.
        r.mode_weight = 9;
        r.sw_eotf_table = 9;
        r.panel_spec.panel_nits = 640;
        // Nine different values, 100 to 108, so that a swapped pair of coefficients shows up. The
        // copy is compared over ten words, the coefficients and the one that follows them.
        for (uint32_t* p = &r.c00; p <= &r.c22; ++p) *p = static_cast<uint32_t>(p - &r.c00) + 100u;
        r.gamut_matrix_en = 1;
        StreamSetup s;
        s.app = c.app;
        DHDRINPUT in = make_input(s);
        std::unique_ptr<DHDROUTPUT> o(new DHDROUTPUT());
        for (uint32_t* f : {&o->input_gamma, &o->hdr_en, &o->hdr_relay, &o->reg_hist_en, &o->reg_luma_gain_en,
                            &o->y2r_input_format, &o->r2y_output_format})
            *f = 9;
        // Transfer 7 and the case without override choose no source brightness and must leave this
        // 9 in the working state.
        fw->pHDRFWMV->hw_src_nits = 9;
        fw->setting_by_SWreg(&in, o.get(), fw->pHDRFWMV, &r);
        const uint32_t got[7] = {o->input_gamma, o->hdr_en, o->hdr_relay, o->reg_hist_en,
                                 o->reg_luma_gain_en, fw->pHDRFWMV->hw_src_nits, o->y2r_input_format};
        const uint32_t want[7] = {c.IG, c.E, c.R, c.H, c.L, c.S, c.y2r_format};
        EXPECT_EQ(0, std::memcmp(got, want, sizeof got)) << "override " << c.override_en << " transfer " << c.transfer;
        EXPECT_EQ(r.mode_weight, c.override_en && c.transfer == kHlg ? 0u : 9u);
        EXPECT_EQ(r.sw_eotf_table, c.override_en && c.transfer == 7 ? 7u : 9u);
        EXPECT_EQ(o->r2y_output_format, c.override_en && c.app == 5 ? 1u : 9u);
        // Always: the register block's gamut matrix and the panel's peak.
        EXPECT_EQ(0, std::memcmp(&o->c00, &r.c00, 10 * 4));
        EXPECT_EQ(fw->pHDRFWMV->panel_nits, 640u);
    }
}

// ---------------------------------------------------------------------------
// Public operations with null arguments
// ---------------------------------------------------------------------------

TEST(HdrFrame, NullArgumentsAreLoggedAndIgnored) {
    vt_test::LogCapture log;
    auto fw = make_object(0, nullptr);
    DHDRINPUT in = make_input({});
    std::unique_ptr<DHDROUTPUT> o(new DHDROUTPUT());
    fw->onInitPlatform(nullptr, o.get());
    fw->onInitPlatform(&in, nullptr);
    fw->onCalculate(nullptr, o.get());
    EXPECT_TRUE(log.count("PQ_HDR", "onCalculate: input is NULL") == 1);
    fw->onCalculate(&in, nullptr);
    EXPECT_TRUE(log.count("PQ_HDR", "onCalculate: output is NULL") == 1);
    unsigned int h[57] = {};
    fw->onHistogramMerge(nullptr, h, h);
    fw->onHistogramMerge(h, h, nullptr);
    fw->DumpRegToFile(stderr, nullptr, o.get());
    fw->aiToneCurveRemap(nullptr, fw->pHDRFWMV);
    fw->tone_mapping_sw_InitSetting(&in, nullptr, fw->pHDRFWMV);
    fw->setting_by_feedbackMV(nullptr, fw->pHDRFWMV);
    fw->setting_by_SWreg(&in, nullptr, fw->pHDRFWMV, fw->pHDRFWReg);
    fw->histogram_window_fw(nullptr, o.get(), fw->pHDRFWReg);
    fw->feedbackMV_setting(fw->pHDRFWMV, nullptr);
    EXPECT_GE(log.count_tag("PQ_HDR"), 12);
    // Both counts being equal means that each line logged under this tag mentions NULL, so none of
    // the calls got far enough to log something else.
    EXPECT_EQ(log.count("PQ_HDR", "NULL"), log.count_tag("PQ_HDR"));
    EXPECT_EQ(fw->pHDRFWMV->iCurrFrmNum_Fw, 0u) << "nothing ran";
}

TEST_F(HdrStream, DebugFlagsGateEntryLinesAndDumps) {
    start({});
    // This frame is played before the capture begins, which leaves its lines out of the counts.
    frame(dark_scene());
    vt_test::LogCapture log;
    // Set on the live object only. The replay inside frame keeps the default flags and should add
    // no lines, so the counts of 1 below come from a single pass.
    reg().DebugFlags = 0xDF;  // every category
    frame(bright_scene());
    for (const char* entry : {"onCalculate: ** [INFO] [Entry_Flag] [HDR10] [ onCalculate ] **",
                              "setting_by_feedbackMV: ** [INFO] [Entry_Flag] [HDR10] setting_by_feedbackMV **",
                              "setting_by_SWreg: ** [INFO] [Entry_Flag] [HDR10] setting_by_SWreg **",
                              "histogram_window_fw: ** [INFO] [Entry_Flag] [HDR10] histogram_window_fw **",
                              "gain_curve_hw_setting: ** [INFO] [Entry_Flag] [HDR10] gain_curve_hw_setting **",
                              "feedbackMV_setting: ** [INFO] [Entry_Flag] [HDR10] feedbackMV_setting **"})
        EXPECT_EQ(log.count("PQ_HDR", entry), 1) << entry;
    // One line for each of the 57 histogram words.
    EXPECT_EQ(log.count("PQ_HDR", "[Initial_Input] DHDRINPUT input->RGBmaxHistogram_1["), 57);
    EXPECT_EQ(log.count("PQ_HDR", "[Initial_Input] DHDRINPUT input->NNSceneProbability[14] = 0.000000"), 1);
    EXPECT_EQ(log.count("PQ_HDR", "[Initial_Input] HDRFWReg pHDRFWReg->DebugFlags = 223"), 1);
    EXPECT_EQ(log.count("PQ_HDR", "HDRFWMemberVariable pHDRFWMV->GainCurve[1000~1049]"), 1);
    EXPECT_EQ(log.count("PQ_HDR", "[Final_Output] DHDROUTPUT output->GainCurve[0~9]"), 1);
    // The curve is logged in ranges, such as 0~9 and 1000~1049, and not entry by entry.
    EXPECT_EQ(log.count("PQ_HDR", "[Final_Output] DHDROUTPUT output->GainCurve[10]"), 0);
    EXPECT_EQ(log.count("PQ_HDR", "[Final_Output] DHDROUTPUT output->reg_p16 = "), 1);
    EXPECT_EQ(log.count("PQ_HDR", "[Final_Output] DHDROUTPUT output->GainCurve[1000~1049]"), 1);
    EXPECT_EQ(log.count("PQ_HDR", "onCalculate: output->reg_NR_en = 0"), 1);
    EXPECT_EQ(log.count("PQ_HDR", "onCalculate: [Setting]"), 1);
    // Drops the lines gathered so far; otherwise the final count of 0 could not hold.
    log.clear();
    reg().DebugFlags = 0;
    frame(bright_scene());
    EXPECT_EQ(log.count_tag("PQ_HDR"), 0);
}

// ---------------------------------------------------------------------------
// Histogram merge
// ---------------------------------------------------------------------------

TEST(HdrMerge, SumsRawWordsEvenInPlace) {
    auto fw = make_object(0, nullptr);
    unsigned int a[57], b[57], zero[57] = {}, out[57];
    for (int i = 0; i < 57; ++i) {
        a[i] = static_cast<unsigned>(i) * 1031u + 5u;
        // Starts close to 2^32 so that sums overflow: bin 1 is 1036 + 0xFFFFFF01, which wraps to
        // 781. The merge is expected to keep the wrapped value and not to saturate.
        b[i] = 0xFFFFFF00u + static_cast<unsigned>(i);
    }
    // Adding zeros must return the left input unchanged, which also shows that the output buffer's
    // old contents do not enter the sum.
    fw->onHistogramMerge(a, zero, out);
    EXPECT_EQ(0, std::memcmp(out, a, sizeof a));
    fw->onHistogramMerge(a, b, out);
    for (int i = 0; i < 57; ++i) EXPECT_EQ(out[i], a[i] + b[i]) << "unsigned wrap at bin " << i;
    unsigned int left[57];
    std::memcpy(left, a, sizeof a);
    // The result from separate buffers, still in out, is the reference for both calls where input
    // and output share memory.
    fw->onHistogramMerge(left, b, left);  // the output is the left input
    EXPECT_EQ(0, std::memcmp(left, out, sizeof out));
    unsigned int right[57];
    std::memcpy(right, b, sizeof b);
    fw->onHistogramMerge(a, right, right);
    EXPECT_EQ(0, std::memcmp(right, out, sizeof out));
}

// ---------------------------------------------------------------------------
// Register dump
// ---------------------------------------------------------------------------

// Runs fn with standard output sent to a temporary file; returns what it printed.
template <typename F>
std::string capture_stdout(F fn) {
    // Text already waiting in the buffer belongs to the real standard output and must leave before
    // the descriptor is redirected.
    std::fflush(stdout);
    char path[] = "/tmp/vt_hdr_stdout_XXXXXX";
    const int fd = mkstemp(path);
    // Keeps a second descriptor to the real output; without it the redirection could not be
    // undone.
    const int saved = dup(1);
    dup2(fd, 1);
    fn();
    // Has to come before the descriptor is restored, or the text still buffered from fn would end
    // up on the real output instead of in the file.
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string text;
    // Opening the path again gives a new read position at the start, whereas fd stands at the end
    // of what was written.
    if (FILE* f = std::fopen(path, "rb")) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        std::fclose(f);
    }
    close(fd);
    unlink(path);
    return text;
}

TEST_F(HdrStream, DumpWritesNamedWordsBetweenMarks) {
    start({});
    // Kept in a local so that the dumped histogram can be compared with what was sent and not with
    // in_, which the frame could have changed.
    const Histogram h = bright_scene();
    frame(h);
    char* text = nullptr;
    size_t len = 0;
    FILE* mem = open_memstream(&text, &len);
    const std::string printed = capture_stdout([&] { fw_->DumpRegToFile(mem, &in_, &out_); });
    // The stream sets text and len reliably only once it is flushed or closed, so both are read
    // after this call. The buffer then belongs to the caller, who frees it.
    std::fclose(mem);
    const std::string file(text, len);
    std::free(text);

    const std::string start_mark = "____mdp_section_start____\n", end_mark = "____mdp_section_end____";
    ASSERT_EQ(file.compare(0, start_mark.size(), start_mark), 0);
    // Needed before the next line, since the unsigned subtraction would wrap on a shorter file.
    ASSERT_GE(file.size(), end_mark.size());
    EXPECT_EQ(file.substr(file.size() - end_mark.size()), end_mark) << "ends without a newline";
    const std::string body = file.substr(start_mark.size(), file.size() - start_mark.size() - end_mark.size());
    EXPECT_EQ(printed, body) << "standard output gets the value lines, not the marks";

    std::vector<std::string> lines;
    // Body must end in a newline: each step finds the next one and resumes just behind it.
    for (size_t p = 0, q; p < body.size(); p = q + 1) {
        q = body.find('\n', p);
        lines.push_back(body.substr(p, q - p));
    }
    ASSERT_EQ(lines.size(), 1759u);
    EXPECT_EQ(lines[0].rfind("pHDRFWReg_[start]_DebugFlags = 0x", 0), 0u) << lines[0];
    EXPECT_EQ(lines[162].rfind("DHDRINPUT_[start]_input_gamma = 0x", 0), 0u) << lines[162];
    EXPECT_EQ(lines[162 + 88], "ccorr_en = 0x00000001");
    EXPECT_EQ(lines[449].rfind("DHDROUTPUT_[start]_GainCurve[0]_out = 0x", 0), 0u);
    char expect[64];
    // The histogram begins eight lines into the input part, so bin 45 is at 162 + 8 + 45 = 215.
    std::snprintf(expect, sizeof expect, "RGBmaxHistogram_1[45] = 0x%08X", h.w[45]);
    EXPECT_EQ(lines[162 + 8 + 45], expect) << "the histogram as the frame received it";
    std::snprintf(expect, sizeof expect, "reg_p16_out = 0x%08X", out_.reg_p16);
    EXPECT_EQ(lines[449 + 1044], expect);
    EXPECT_EQ(lines[1758].rfind("GameHDR_Color_Sel_out = 0x", 0), 0u);

    // Without a file the dump prints one message and none of the value lines.
    const std::string null_msg = capture_stdout([&] { fw_->DumpRegToFile(nullptr, &in_, &out_); });
    EXPECT_EQ(null_msg, "Couldn't open HDR10 DumpRegFile fb\n");
}

}  // namespace
