// Camera dynamic range engine: set-up, settings block, events and the frame
// entry's own paths.
#include <gtest/gtest.h>

#include <cstring>

#include "examples/dre_camera_host.h"
#include "test_support.h"

namespace {

// Reads a block by position: w counts 32-bit words, not bytes, and must lie inside the block. The
// memcpy avoids reading a struct through an int32_t pointer.
int32_t word(const void* p, int w) {
    int32_t v;
    std::memcpy(&v, static_cast<const char*>(p) + 4 * w, 4);
    return v;
}
void set_word(void* p, int w, int32_t v) { std::memcpy(static_cast<char*>(p) + 4 * w, &v, 4); }

// The fill byte 0x5A repeated four times. A word that still reads this after a call was not given
// a value by it.
constexpr int32_t kSentinel = 0x5A5A5A5A;

// A camera engine in host memory that holds `fill` before the set-up.
struct Camera {
    std::unique_ptr<CDRETopFW> e;
    DreCameraBlocks b;
    explicit Camera(unsigned char fill = 0x5A) {
        // Raw storage is filled instead of a constructed object, so members that the set-up leaves
        // alone keep the pattern rather than a convenient zero.
        void* raw = ::operator new(sizeof(CDRETopFW));
        std::memset(raw, fill, sizeof(CDRETopFW));
        e.reset(static_cast<CDRETopFW*>(raw));
        std::memset(static_cast<void*>(b.reg.get()), fill, sizeof(DREReg));
        std::memset(static_cast<void*>(b.ireg.get()), fill, sizeof(DREInitReg));
        std::memset(static_cast<void*>(b.settings.get()), fill, sizeof(DREFWSettings));
        // Wiring has to follow the fills, because the fill of the engine covers its pointer
        // members as well.
        b.wire(*e);
        // The pattern would leave message bits switched on; zero keeps the engine quiet until a
        // test asks for messages.
        e->DebugFlags = 0;
    }
    void setup(int w = 4000, int h = 3000) { e->onInitCommon(dre_camera_param(w, h)); }
};

TEST(DreCamera, InitCommonDefaults) {
    Camera c;
    // Both bases go in before the set-up, which derives the flat-length values from them and only
    // then writes its defaults. That is why the slope base reads 384 further down instead of 100.
    c.b.reg->Flat_Length_Th_Base = 436;
    c.b.reg->Flat_Length_Slope_Base = 100;
    c.setup(4000, 3000);
    const DREInitReg& ir = *c.b.ireg;
    EXPECT_EQ(ir.dre_blk_x_num, 16);
    EXPECT_EQ(ir.dre_blk_y_num, 8);
    // The frame is split over the grid: 4000 / 16 = 250 columns and 3000 / 8 = 375 rows for each
    // block.
    EXPECT_EQ(ir.dre_blk_width, 250);
    EXPECT_EQ(ir.dre_blk_height, 375);
    // Both quotients round to the nearest by adding half the divisor: 163718 / 436 gives 375, and
    // 43788 / 375 gives 116.
    EXPECT_EQ(ir.dre_flat_length_th, (375 * 436 + 218) / 436);  // from the bases before the defaults
    EXPECT_EQ(ir.dre_flat_length_slope, (100 * 436 + 188) / 375);
    EXPECT_EQ(ir.HSIZE, 4000);
    EXPECT_EQ(ir.dre_s_lower, 24);
    EXPECT_EQ(ir.dre_pxl_diff_slope, 16);
    EXPECT_EQ(ir.dre_h_upper2, 145);
    EXPECT_EQ(ir.have_bilateral_filter, 1);
    const DREReg& r = *c.b.reg;
    EXPECT_EQ(r.dre_fw_en, 1);
    EXPECT_EQ(r.dre_dync_compact_th, 128);
    EXPECT_EQ(r.Flat_Length_Slope_Base, 384);
    for (int w = 68; w < 76; ++w) EXPECT_EQ(word(&r, w), kSentinel) << w;  // no default
    EXPECT_EQ(c.e->BlkSpaFltWidth, 5);
    EXPECT_EQ(c.e->iirForceRange, 128);
    for (int i = 0; i < 17; ++i) {
        // The identity curve steps by 16, but the 17th point would be 256 and is held at 255. The
        // last block and the first one are sampled, so a fill that stops early shows up.
        EXPECT_EQ(c.e->CurTgtCurve[7][15][i], i < 16 ? 16 * i : 255);
        EXPECT_EQ(c.e->CurFltCurve[0][0][i], i < 16 ? 16 * i : 255);
    }
    // Settings words 0-113 take their defaults; 114-124 have none.
    const DREFWSettings& s = *c.b.settings;
    // Pairs of settings word and expected default. Word 32 follows the frame size: three times the
    // pixels of a 250 x 375 block, or 281250.
    const struct {
        int w, v;
    } want[] = {{0, 1},   {2, 1},   {3, 24},  {8, 92},   {9, 2},    {27, 32},  {28, 0},
                {29, 384}, {30, 0}, {31, 16}, {32, 3 * 250 * 375}, {33, 20}, {36, 16},
                {61, 1},  {64, 255}, {91, 144}, {97, 640}, {98, 8},   {109, 92}, {110, 1}, {113, 2}};
    for (const auto& x : want) EXPECT_EQ(word(&s, x.w), x.v) << "settings word " << x.w;
    for (int w = 114; w < 125; ++w) EXPECT_EQ(word(&s, w), kSentinel) << w;
}

TEST(DreCamera, LoadSettingsAfterSetUpChangesOnlyCompactThreshold) {
    Camera c;
    c.setup();
    // These words still hold the fill pattern, and the load copies them to init words 73-81, 86
    // and 87. Zeroing both ends makes that copy invisible, so the comparison below can demand an
    // unchanged init block.
    for (int w = 114; w < 125; ++w) set_word(c.b.settings.get(), w, 0);  // the host fills these
    for (int w = 73; w < 82; ++w) set_word(c.b.ireg.get(), w, 0);
    set_word(c.b.ireg.get(), 86, 0);
    set_word(c.b.ireg.get(), 87, 0);
    const DREReg reg_before = *c.b.reg;
    const DREInitReg ireg_before = *c.b.ireg;
    c.e->LoadFWRegSettings();
    // Register word 61 is the one difference: the set-up puts 128 in the register but 144 in
    // settings word 91, which feeds it. The loop below therefore skips word 61.
    EXPECT_EQ(c.b.reg->dre_dync_compact_th, 144);
    for (int w = 0; w < 76; ++w)
        if (w != 61) {
            EXPECT_EQ(word(c.b.reg.get(), w), word(&reg_before, w)) << w;
        }
    EXPECT_EQ(std::memcmp(c.b.ireg.get(), &ireg_before, sizeof ireg_before), 0);
}

TEST(DreCamera, SettingsMap) {
    Camera c;
    c.setup();
    // Each settings word gets its own value, so a destination word tells which source it came
    // from: 1091 can only be word 91.
    for (int w = 0; w < 125; ++w) set_word(c.b.settings.get(), w, 1000 + w);
    const DREReg reg_before = *c.b.reg;
    const DREInitReg ireg_before = *c.b.ireg;
    c.e->LoadFWRegSettings();
    // Settings word feeding each register word, -1 for none.
    int reg_from[76], init_from[89];
    // Starting from -1 makes an unlisted word a checked claim that the load leaves it alone.
    // Settings words 28, 29 and 32 appear in neither map, so their values must not turn up
    // anywhere.
    std::fill(reg_from, reg_from + 76, -1);
    std::fill(init_from, init_from + 89, -1);
    for (int i = 0; i < 3; ++i) reg_from[i] = i;
    for (int i = 3; i < 68; ++i) reg_from[i] = 30 + i;
    for (int i = 34; i < 59; ++i) init_from[i] = i - 31;
    init_from[59] = 30;
    init_from[60] = 31;
    for (int i = 61; i < 73; ++i) init_from[i] = i + 37;
    for (int i = 73; i < 82; ++i) init_from[i] = i + 41;
    for (int i = 82; i < 86; ++i) init_from[i] = i + 28;
    init_from[86] = 123;
    init_from[87] = 124;
    // Mapped words must hold 1000 plus their source; the others must equal the snapshot taken
    // before the load.
    for (int w = 0; w < 76; ++w)
        EXPECT_EQ(word(c.b.reg.get(), w), reg_from[w] < 0 ? word(&reg_before, w) : 1000 + reg_from[w]) << w;
    for (int w = 0; w < 89; ++w)
        EXPECT_EQ(word(c.b.ireg.get(), w), init_from[w] < 0 ? word(&ireg_before, w) : 1000 + init_from[w]) << w;
}

TEST(DreCamera, EventsAsBits) {
    // Flag values with the expected count of each message. Bits 16 and 32 each lead to a
    // re-initialisation, both together still to a single one (48), and bit 64 alone to none.
    struct Case {
        uint32_t flags;
        int config, written, read, init;
    } cases[] = {{16, 1, 0, 0, 1}, {32, 0, 1, 0, 1}, {48, 1, 1, 0, 1}, {64, 0, 0, 1, 0},
                 {112, 1, 1, 1, 1}, {0, 0, 0, 0, 0}};
    for (const Case& k : cases) {
        Camera c;
        c.setup();
        c.e->DebugFlags = 1;
        // The registers are moved away from what the set-up left, so a re-initialisation is
        // visible: it turns both enables back on and derives the engine's own values again.
        c.b.reg->dre_curve_en = 0;
        c.b.reg->dre_gain_flt_en = 0;
        c.b.reg->dre_iir_force_range = 3;
        c.b.reg->BlkSpaFltType = 0;
        std::unique_ptr<DRETopInput> in(new DRETopInput{});
        in->eventFlags = k.flags;
        vt_test::LogCapture log;
        c.e->EventTriggerSetting(*in, nullptr);
        EXPECT_EQ(log.count("ZIZ", "EventTriggerSetting: [EvtTrigger] ConfigChanged"), k.config) << k.flags;
        EXPECT_EQ(log.count("ZIZ", "[EvtTrigger] FieldWritten"), k.written) << k.flags;
        EXPECT_EQ(log.count("ZIZ", "[EvtTrigger] FieldRead"), k.read) << k.flags;
        EXPECT_EQ(log.count("ZIZ", "[EvtTrigger] Intialize ZIZ"), k.init) << k.flags;
        EXPECT_EQ(c.b.reg->dre_curve_en, k.init);
        EXPECT_EQ(c.b.reg->dre_gain_flt_en, k.init);
        // A register value of 3 becomes 384 in the engine, and filter type 0 becomes width 3.
        // Without a re-initialisation the engine keeps 128 and 5 from the set-up, although the
        // registers have changed.
        EXPECT_EQ(c.e->iirForceRange, k.init ? 384 : 128);
        EXPECT_EQ(c.e->BlkSpaFltWidth, k.init ? 3 : 5);
        c.e->DebugFlags = 0;  // the actions do not depend on the messages
        log.clear();
        c.e->EventTriggerSetting(*in, nullptr);
        EXPECT_EQ(log.count_tag("ZIZ"), 0);
    }
}

TEST(DreCamera, EngineOffWritesIdentityForInputGrid) {
    // The written area is the input grid cut to 16 x 8: a 40 x 20 grid fills the whole array, and
    // a negative column count writes nothing. The message depends on the debug bits, not on
    // whether any block was written.
    struct Case {
        int cols, rows, written_cols, written_rows;
        uint32_t debug;
        int messages;
    } cases[] = {{16, 8, 16, 8, 64, 1}, {4, 2, 4, 2, 0, 0}, {0, 0, 0, 0, 64, 1},
                 {40, 20, 16, 8, 0, 0}, {-3, 5, 0, 0, 64, 1}};
    for (const Case& k : cases) {
        Camera c;
        c.setup();
        c.b.reg->dre_fw_en = 0;
        c.e->DebugFlags = k.debug;
        std::unique_ptr<DRETopInput> in(new DRETopInput{});
        // The grid comes from the input of this frame, not from the 16 x 8 that the set-up
        // computed.
        in->dre_blk_x_num = k.cols;
        in->dre_blk_y_num = k.rows;
        std::unique_ptr<DRETopOutput> out(new DRETopOutput);
        // Bytes of 0x11 make untouched entries read 0x11111111, a value that neither identity
        // curve contains.
        std::memset(out.get(), 0x11, sizeof *out);
        vt_test::LogCapture log;
        c.e->onCalculate(*in, out.get());
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                const bool w = y < k.written_rows && x < k.written_cols;
                for (int i = 0; i < 17; ++i) {
                    const int id = i < 16 ? 16 * i : 255;
                    ASSERT_EQ(out->DRECurveSet[y][x][i], w ? id : 0x11111111) << k.cols;
                    // The second curve set holds the same identity scaled by 128, so its last
                    // point is 255 * 128 = 32640.
                    ASSERT_EQ(out->CurFloatCurve[y][x][i], w ? id * 128 : 0x11111111) << k.cols;
                }
            }
        EXPECT_EQ(log.count("ZIZ", "onCalculate: [INFO] MDP ZIZ FW Off"), k.messages) << k.cols;
        EXPECT_EQ(log.count_tag("ZIZ"), k.messages);
    }
}

TEST(DreCamera, NullBlocksLeaveOutputUntouched) {
    Camera c;
    c.setup();
    // Two null cases follow: first the work data is missing, then the output as well. Each call
    // logs once even though DebugFlags is 0, and the first must leave the output pattern intact.
    c.e->pWorkData = nullptr;
    std::unique_ptr<DRETopInput> in(new DRETopInput{});
    in->dre_blk_x_num = 16;
    in->dre_blk_y_num = 8;
    std::unique_ptr<DRETopOutput> out(new DRETopOutput);
    std::memset(out.get(), 0x11, sizeof *out);
    vt_test::LogCapture log;
    c.e->onCalculate(*in, out.get());
    c.e->onCalculate(*in, nullptr);
    EXPECT_EQ(out->DRECurveSet[0][0][1], 0x11111111);
    EXPECT_EQ(log.count("ZIZ", "are null"), 2);
    c.e->pDREFWSettings = nullptr;
    c.e->LoadFWRegSettings();  // logged, nothing to copy
    // The set-up must also get through with the work data and settings pointers null. The count
    // rises by one for the load only, so the set-up adds no such message.
    c.e->onInitCommon(dre_camera_param(4000, 3000));
    EXPECT_EQ(log.count("ZIZ", "are null"), 3);
}

}  // namespace
