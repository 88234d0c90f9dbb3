// Temporal filter of both engines: each point moves from the previous float
// value (7 fraction bits, carried by the host) toward the new target by a
// per-block coefficient in 1/128 steps. The display engine adds a start-up
// pause and transition, the hand-over of filter state between instances and
// a step limit at the target.
#include <cstdio>
#include <cstring>

#include "dre/dre_internal.h"

namespace vt::dre {
namespace {

// DREGainIdxFlt turns CurTgtCurve into CurFltCurve for this frame and CurFloatCurve, which comes
// back as PreFloatCurve with the next. When filtering, it settles one coefficient per block and
// runs the 17 points through filter_step or, on the display, its 32-bit twin filter_block_narrow.
// The display engine picks among four paths by FrameCount, dre_gain_flt_en and session_switch, and
// mirrors its state in pShareData for a hand-over. The camera engine knows only on and off. The
// filtering paths compare against iirForceRange, so calIIRForceRange has to have set it first.
constexpr int kFrac = 7;
const char kFltFn[] = "DREGainIdxFlt";

// r keeps the fraction for the next frame; without it, movements smaller than one level would be
// lost. v is r rounded for use now.
struct Step {
    int r;  // new float value
    int v;  // new 8-bit value
};

// v / 2^f truncated toward zero.
inline wide div_pow2w(wide v, int f) { return v >= 0 ? v >> f : -((-v) >> f); }

// One filter step at f fraction bits. d, the product and the new float
// value are formed wide (results agree with 32 bits wherever those
// suffice); `limit` keeps the step from passing the target, `force` puts
// values within the force range on the target.
inline Step filter_step(int64_t tgt, int64_t pre, int f, int64_t c, bool force_ok, int64_t force_range, bool limit) {
    // Keeps the shifts below defined for any fracBits a caller of IIR passes.
    f = vt::clamp(f, 0, 30);
    const int64_t half = f > 0 ? int64_t{1} << (f - 1) : 0;
    const int64_t t = tgt * (int64_t{1} << f), d = t - pre;  // |tgt| < 2^31, f <= 30: fits
    // Without this snap small distances would stall: at coefficient 3 a distance of 21 gives (63 +
    // 64) >> 7 = 0, so the value would never arrive.
    if (force_ok && (d < 0 ? -d : d) <= force_range) return {sat32(t), sat32(tgt)};
    int64_t r;
    // Both factors within 32 bits keep the product in 64, so the wide type is needed only beyond
    // that.
    if (d > -(int64_t{1} << 31) && d < (int64_t{1} << 31) && c > -(int64_t{1} << 31) && c < (int64_t{1} << 31)) {
        const int64_t p = d * c;  // fits 62 bits
        // Quotients by 2^f truncated toward zero, without a branch.
        const int64_t mask = (int64_t{1} << f) - 1;
        const int64_t q = p < 0 ? p - half : p + half;
        // A plain right shift rounds down, so negative values first get 2^f - 1 added: -200 + 127
        // = -73, and -73 >> 7 = -1, where -200 >> 7 would be -2. For target 100, previous 12000
        // and coefficient 32, d is 800, the step 200 and r 12200.
        r = pre + ((q + ((q >> 63) & mask)) >> f);
        if (limit) r = p < 0 ? std::max(r, t) : std::min(r, t);
        // Half a level is added before dropping the fraction: 12200 + 64 = 12264, and 12264 >> 7 =
        // 95.
        const int64_t u = r + half;  // |r| below 2^63 - 2^30 here
        return {sat32(r), sat32((u + ((u >> 63) & mask)) >> f)};
    }
    // Extreme coefficients and curves: the product passes 64 bits.
    const wide p = static_cast<wide>(d) * c;
    // Same steps as above in the wide type; the two branches have to be changed together.
    r = narrow(pre + div_pow2w(p < 0 ? p - half : p + half, f));
    if (limit) r = p < 0 ? std::max(r, t) : std::min(r, t);
    return {sat32(r), sat32(narrow(div_pow2w(static_cast<wide>(r) + half, f)))};
}

// The display filter step of one block's 17 points at 7 fraction bits in
// 32-bit arithmetic, for the usual ranges (coefficient 0..255, targets
// 0..32767, float values within +-2^22): every intermediate then fits 32
// bits and the result equals filter_step's. False, with nothing written,
// outside those ranges.
bool filter_block_narrow(const int* tgt, const int* pre, int c, bool force_ok, int force_range, int* cur_float,
                         int* value) {
    if (c < 0 || c > 255) return false;
    uint32_t out_of_range = 0;
    // All 17 points are checked before the first write. The cast makes a negative target huge, so
    // one comparison covers both ends.
    for (int i = 0; i < 17; ++i)
        out_of_range |= (static_cast<uint32_t>(tgt[i]) > 32767u) | (static_cast<uint32_t>(pre[i]) + (1u << 22) > (2u << 22));
    if (out_of_range != 0) return false;
    for (int i = 0; i < 17; ++i) {
        const int t = tgt[i] << kFrac, d = t - pre[i];
        int r, v;
        if (force_ok && (d < 0 ? -d : d) <= force_range) {
            r = t;
            v = tgt[i];
        } else {
            // d stays below 2^23 in size and c is at most 255, so p and its rounding term remain
            // inside 32 bits.
            const int p = d * c;
            const int q = p < 0 ? p - 64 : p + 64;
            r = pre[i] + ((q + ((q >> 31) & 127)) >> kFrac);
            // The limit is built in here, so this routine stands in only for filter_step calls
            // with limit set.
            r = p < 0 ? std::max(r, t) : std::min(r, t);
            const int u = r + 64;
            v = (u + ((u >> 31) & 127)) >> kFrac;
        }
        cur_float[i] = r;
        value[i] = v;
    }
    return true;
}

// Coefficient from how far the target pulls the previous curve back toward
// the identity, weighted by the block's histogram.
template <class E>
int dyn_coef(E& e, const int* hist, const int* pre, const int* tgt, int f) {
    f = vt::clamp(f, 0, 30);
    const int64_t one = int64_t{1} << f, half = f > 0 ? one >> 1 : 0;
    wide s = 0;  // host bins times curve distances: beyond 64 bits in the extreme
    for (int i = 0; i < 17; ++i) {
        const int64_t q = pre[i] + half;
        // The previous value rounded to a whole level, comparable with level and target; both
        // forms truncate toward zero.
        const int64_t prev = f == kFrac ? div_pow2<kFrac>(q) : q / one;
        const int64_t level = 16 * i, t = tgt[i], w = hist[i];
        // Counts where the previous curve lies above the identity and the target is lower; the
        // next line is the mirror case. Level 64, previous 80, target 70 and 100 pixels add 100 *
        // 10 = 1000. Targets leading further from the identity add nothing.
        if (level < prev && t < prev) s += static_cast<wide>(w) * (prev - t);
        if (level > prev && t > prev) s += static_cast<wide>(w) * (t - prev);
    }
    // A sum of 1000 gives (1000 + 128) >> 8 = 4.
    const int64_t n = narrow(std::min<wide>((s + 128) >> 8, 256));
    const auto& r = *e.pDREReg;
    // Up to the threshold the minimum applies; above it the slope counts in sixteenths, up to the
    // maximum. Minimum 10, threshold 2, slope 16 and n = 4 give 10 + ((16 * 2 + 8) >> 4) = 12.
    int64_t c = r.dre_dync_flt_coef_min;
    if (n > r.dre_dync_flt_ovr_pxl_th)
        c = narrow(std::min<wide>(
            r.dre_dync_flt_coef_min +
                ((static_cast<wide>(r.dre_dync_flt_ovr_pxl_slope) * (n - r.dre_dync_flt_ovr_pxl_th) + 8) >> 4),
            r.dre_dync_flt_coef_max));
    // Appends to m_logLine, so the caller must have started that line and prints it afterwards.
    if (stage_log_on(e)) item(e, " (%3d, %3d, ", static_cast<int>(n), sat32(c));
    return sat32(c);
}

// Saturates for the byte-sized shared state, where 256 would otherwise wrap to 0.
inline uint8_t u8(int64_t v) { return static_cast<uint8_t>(vt::clamp<int64_t>(v, 0, 255)); }

// Frames of the start-up pause and transition.
inline int64_t transition_end(const DREVPReg& r) {
    // Added in 64 bits so that two large register values cannot overflow.
    return static_cast<int64_t>(r.initialTransitionPause) + r.initialTransitionFrame;
}

// 128/n for the n transition frames left; 255 (on the target) for none.
int transition_coef(const CDREVPTopFW& e) {
    // Covering 1/n of the remaining distance each frame gives equal steps toward a steady target:
    // with 4 frames left the coefficients are 32, 43, 64 and 128, and 128 is the whole distance.
    const int64_t n = transition_end(*e.pDREReg) - e.FrameCount;
    return n <= 0 ? 255 : rounded_fraction(n, 128.0f);
}

// What the closing log shows per block.
struct FilterLog {
    int coef[8][16];
    // Both copies are filled only by continue_shared and may be read only when handover is true.
    uint8_t share_tgt[8][16][17];
    uint8_t share_flt[8][16][17];
    bool handover;
};

// Filters toward this instance's own targets and refreshes the shared state block by block. The
// caller has already raised session_switch, so the test against 24 sees the new count.
void filter_blocks(CDREVPTopFW& e, const DREVPTopInput& in, DREVPTopOutput& out, FilterLog& lg) {
    DREsharedata& sh = *e.pShareData;
    const int rows = engine_rows(e), cols = engine_cols(e);
    const bool log = stage_log_on(e);
    const bool in_transition = e.FrameCount <= transition_end(*e.pDREReg);
    // Snapping waits for the end of the transition, so it cannot cut the ramp short. In the frame
    // that equals the end both flags are true.
    const bool force_ok = e.FrameCount >= transition_end(*e.pDREReg);
    for (int y = 0; y < rows; ++y) {
        if (log) e.m_logLine[0] = '\0';
        for (int x = 0; x < cols; ++x) {
            if (log) item(e, "[%2d][%2d]", y, x);
            int c;
            if (in_transition)
                c = transition_coef(e);
            else if (e.session_switch > 24)
                c = e.DynCAdaptCoef(in.DREMaxHisSet[y][x], in.PreFloatCurve[y][x], e.CurTgtCurve[y][x], kFrac);
            else  // decaying from the block's last coefficient
                c = std::max(sh.shareFltCoef[y][x] >> 2, e.pDREReg->dre_dync_flt_coef_min);
            // In the decaying case the shared coefficient is rewritten each frame, so 200 becomes
            // 50, then 12, then the minimum if that is 4.
            lg.coef[y][x] = c;
            const int* tgt = e.CurTgtCurve[y][x];
            const int* pre = in.PreFloatCurve[y][x];
            int* cur_float = out.CurFloatCurve[y][x];
            int value[17];
            // The usual case finishes here; on false nothing has been written and the general step
            // does all 17 points.
            if (!filter_block_narrow(tgt, pre, c, force_ok, e.iirForceRange, cur_float, value)) {
                for (int i = 0; i < 17; ++i) {
                    const Step s = filter_step(tgt[i], pre[i], kFrac, c, force_ok, e.iirForceRange, true);
                    cur_float[i] = s.r;
                    value[i] = s.v;
                }
            }
            for (int i = 0; i < 17; ++i) {
                // Compares with last frame's CurFltCurve, which need not be on the same side of
                // the target as PreFloatCurve. If it was 90, the target is 80 and the step yields
                // 78, the result stays at 80.
                const int t = tgt[i], f_old = e.CurFltCurve[y][x][i];
                e.CurFltCurve[y][x][i] = t < f_old ? std::max(value[i], t) : std::min(value[i], t);
                // Adding 8 rounds up only from a fraction of 120/128: 12280 is stored as 96, 12279
                // as 95.
                sh.shareFltCurve[y][x][i] = u8((static_cast<int64_t>(cur_float[i]) + 8) >> 7);
                sh.shareTgtCurve[y][x][i] = u8(t);
            }
            sh.shareFltCoef[y][x] = u8(c);
        }
        if (log) print_line(e, kFltFn);
    }
}

// The first frames after a hand-over continue the shared state.
void continue_shared(CDREVPTopFW& e, DREVPTopOutput& out, FilterLog& lg) {
    // Takes target, previous value and, after the transition, coefficient from the shared state;
    // CurTgtCurve and PreFloatCurve are not consulted. The shared targets and coefficients stay
    // unchanged, so these frames keep heading for the same curve.
    DREsharedata& sh = *e.pShareData;
    const int rows = engine_rows(e), cols = engine_cols(e);
    const bool in_transition = e.FrameCount <= transition_end(*e.pDREReg);
    const bool force_ok = e.FrameCount >= transition_end(*e.pDREReg);
    // Copied before the loop overwrites the shared curve, so the log can show the values the step
    // started from.
    std::memcpy(lg.share_tgt, sh.shareTgtCurve, sizeof lg.share_tgt);
    std::memcpy(lg.share_flt, sh.shareFltCurve, sizeof lg.share_flt);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            const int c = in_transition ? transition_coef(e) : sh.shareFltCoef[y][x];
            lg.coef[y][x] = c;
            for (int i = 0; i < 17; ++i) {
                const int t = sh.shareTgtCurve[y][x][i];
                // The shared curve has whole levels only, so each of these frames starts with a
                // zero fraction.
                const Step s = filter_step(t, sh.shareFltCurve[y][x][i] << 7, kFrac, c, force_ok, e.iirForceRange, true);
                out.CurFloatCurve[y][x][i] = s.r;
                e.CurFltCurve[y][x][i] = vt::clamp(s.v, 0, 255);
                sh.shareFltCurve[y][x][i] = u8((static_cast<int64_t>(s.r) + 8) >> 7);
            }
        }
}

void startup_pause(CDREVPTopFW& e, DREVPTopOutput& out, FilterLog& lg) {
    DREsharedata& sh = *e.pShareData;
    // Covers the full array rather than the engine's grid, so blocks outside the current grid also
    // start from the identity.
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kCols; ++x) {
            for (int i = 0; i < 17; ++i) {
                const int v = identity_point(i);
                // The output curve is written here directly; the other three paths leave
                // DRECurveSet alone.
                out.DRECurveSet[y][x][i] = e.CurTgtCurve[y][x][i] = e.CurFltCurve[y][x][i] = v;
                out.CurFloatCurve[y][x][i] = v << 7;
                sh.shareFltCurve[y][x][i] = sh.shareTgtCurve[y][x][i] = static_cast<uint8_t>(v);
            }
            // The coefficient a later hand-over or decaying frame finds for this block.
            sh.shareFltCoef[y][x] = 3;
            lg.coef[y][x] = 3;
        }
}

// Filter off: the targets pass through, or, just after a hand-over, the
// shared targets are adopted.
void filter_off(CDREVPTopFW& e, DREVPTopOutput& out, bool adopt, FilterLog& lg) {
    DREsharedata& sh = *e.pShareData;
    const int rows = engine_rows(e), cols = engine_cols(e);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            for (int i = 0; i < 17; ++i) {
                if (adopt) {
                    // Replaces this instance's own target as well, so a reader of CurTgtCurve
                    // after this stage sees the adopted curve.
                    const int v = sh.shareTgtCurve[y][x][i];
                    e.CurTgtCurve[y][x][i] = e.CurFltCurve[y][x][i] = v;
                    out.CurFloatCurve[y][x][i] = v << 7;
                    sh.shareFltCurve[y][x][i] = static_cast<uint8_t>(v);
                } else {
                    const int t = e.CurTgtCurve[y][x][i];
                    e.CurFltCurve[y][x][i] = t;
                    // Widened before the multiplication, then saturated, since a large target
                    // times 128 can pass 32 bits.
                    out.CurFloatCurve[y][x][i] = sat32(static_cast<int64_t>(t) * 128);
                    // Keeps the shared state current while the filter is off, so that a hand-over
                    // has a curve to continue from.
                    sh.shareFltCurve[y][x][i] = sh.shareTgtCurve[y][x][i] = u8(t);
                }
            }
            sh.shareFltCoef[y][x] = 3;
            lg.coef[y][x] = 3;
        }
}

void log_filtered(CDREVPTopFW& e, const DREVPTopInput& in, const DREVPTopOutput& out, const FilterLog& lg, int s) {
    __android_log_print(ANDROID_LOG_DEBUG, kDisplayTag,
                        e.pDREReg->dre_gain_flt_en == 1 ? "%s: [ Temporal Filter Enable ]" : "%s: [ Temporal Filter Disable ]",
                        kFltFn);
    __android_log_print(ANDROID_LOG_DEBUG, kDisplayTag, "%s: ** Curves After Temporal Filter **", kFltFn);
    __android_log_print(ANDROID_LOG_DEBUG, kDisplayTag,
                        "%s: ** (CurTgtCurve, CurFltCurve, PreFloatCurve, CurFloatCurve, FinalCoef, FrameCount, "
                        "isFirstFrame, isSecondFrame) **",
                        kFltFn);
    const Region rg = log_region(e, engine_rows(e), engine_cols(e));
    for (int y = rg.y0; y < rg.y1; ++y) {
        for (int k = 0; k < 17; ++k) {
            e.m_logLine[0] = '\0';
            for (int x = rg.x0; x < rg.x1; ++x) {
                // During a hand-over the step used the shared curves, so those are shown; times
                // 128 puts the shared value in the units of PreFloatCurve.
                const int tgt = lg.handover ? lg.share_tgt[y][x][k] : e.CurTgtCurve[y][x][k];
                const int pre = lg.handover ? lg.share_flt[y][x][k] * 128 : in.PreFloatCurve[y][x][k];
                item(e, "[%2d][%2d][%2d][%3d] (%3d, %3d, %5d, %5d, %3d, %3d, %2d, %2d %2d) ", y, x, k, 16 * k, tgt,
                     e.CurFltCurve[y][x][k], pre, out.CurFloatCurve[y][x][k], lg.coef[y][x], e.FrameCount,
                     e.isFirstFrame, e.isSecondFrame, s);
            }
            print_line(e, kFltFn);
        }
        __android_log_print(ANDROID_LOG_DEBUG, kDisplayTag, "%s: ", kFltFn);
    }
}

}  // namespace
}  // namespace vt::dre

using namespace vt::dre;

void CDREVPTopFW::DREGainIdxFlt(DREVPTopInput const& in, DREVPTopOutput* out) {
    DREVPReg& r = *pDREReg;
    const bool log = stage_log_on(*this);
    if (log)
        __android_log_print(ANDROID_LOG_DEBUG, kDisplayTag, "%s: **init step: %d, init pause: %d**", kFltFn,
                            r.initialTransitionFrame, r.initialTransitionPause);
    // Caps the counter, which would otherwise grow with every frame. DebugFlags of 32 jumps
    // straight to the cap and so skips the hand-over.
    if (DebugFlags == 32 || session_switch >= 32) session_switch = 32;
    const int s = session_switch;
    // Written back to the register block: a pause of at least one frame ensures that FrameCount 1
    // or lower sets the curves to the identity.
    if (r.initialTransitionPause <= 0) r.initialTransitionPause = 1;
    FilterLog lg;
    lg.handover = false;
    std::memset(lg.coef, 0, sizeof lg.coef);
    auto say = [&](const char* text) {
        if (log) __android_log_print(ANDROID_LOG_DEBUG, kDisplayTag, "%s: %s", kFltFn, text);
    };
    // Both conditions are needed: during the pause the curves stay at the identity even with the
    // filter enabled.
    if (r.dre_gain_flt_en == 1 && FrameCount > r.initialTransitionPause) {
        say("** (NorOverPxlStrngth, FinalCoef) **");
        // Counting from 0, s = 0 to 10 continue the shared state, 11 to 23 use the decaying
        // coefficient, and from 24 on it adapts to the histogram.
        if (s > 10) {
            say("[ session_switch Off ] ");
            ++session_switch;
            filter_blocks(*this, in, *out, lg);
        } else {
            say("[ session_switch On ] ");
            ++session_switch;
            lg.handover = true;
            continue_shared(*this, *out, lg);
        }
    } else if (FrameCount <= r.initialTransitionPause) {
        // session_switch is not raised here, so paused frames do not use up the hand-over.
        startup_pause(*this, *out, lg);
    } else {
        say(s > 1 ? "[ session_switch (FLT off) Off ] " : "[ session_switch (FLT off) On ] ");
        ++session_switch;
        // With the filter off only s = 0 and 1 adopt the shared targets.
        filter_off(*this, *out, s <= 1, lg);
    }
    // Receives s, the count that chose the path, not the raised one.
    if (log) log_filtered(*this, in, *out, lg, s);
}

int CDREVPTopFW::DynCAdaptCoef(int const* hist, int const* preFloat, int* tgt, int fracBits) {
    return dyn_coef(*this, hist, preFloat, tgt, fracBits);
}

int CDREVPTopFW::IIR(int tgt, int preFloat, int& curFloat, int fracBits, int coef) {
    // The rule of filter_blocks for a single point, with the step limit on.
    const bool force_ok = FrameCount >= transition_end(*pDREReg);
    const Step s = filter_step(tgt, preFloat, fracBits, coef, force_ok, iirForceRange, true);
    curFloat = s.r;
    return s.v;
}

// The register counts whole levels and the filter 1/128 steps, so 2 becomes 256. A changed
// register has no effect on the filter until this runs again.
void CDREVPTopFW::calIIRForceRange() { iirForceRange = sat32(static_cast<int64_t>(pDREReg->dre_iir_force_range) * 128); }

void CDRETopFW::DREGainIdxFlt(DRETopInput const& in, DRETopOutput* out) {
    const int rows = grid_rows(in.dre_blk_y_num), cols = grid_cols(in.dre_blk_x_num);
    const bool log = stage_log_on(*this);
    const bool on = pDREReg->dre_gain_flt_en == 1;
    if (!on) {
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < cols; ++x)
                for (int i = 0; i < 17; ++i) {
                    // With the filter off the target is used at once, and the float value follows
                    // it so that switching on later starts from the current curve.
                    CurFltCurve[y][x][i] = CurTgtCurve[y][x][i];
                    out->CurFloatCurve[y][x][i] = sat32(static_cast<int64_t>(CurTgtCurve[y][x][i]) * 128);
                }
    } else {
        if (log) __android_log_print(ANDROID_LOG_DEBUG, kCameraTag, "%s: ** (NorOverPxlStrngth, FinalCoef) **", kFltFn);
        // Goes to standard output in every filtered frame, whether or not stage logging is on.
        std::puts("IIR enable");
        for (int y = 0; y < rows; ++y) {
            if (log) m_logLine[0] = '\0';
            for (int x = 0; x < cols; ++x) {
                if (log) item(*this, "[%2d][%2d]", y, x);
                // The camera coefficient comes from the histogram in every frame; there is no
                // start-up ramp or hand-over.
                const int c = DynCAdaptCoef(in.DREMaxHisSet[y][x], in.PreFloatCurve[y][x], CurTgtCurve[y][x], kFrac);
                for (int i = 0; i < 17; ++i)
                    CurFltCurve[y][x][i] = IIR(CurTgtCurve[y][x][i], in.PreFloatCurve[y][x][i],
                                               out->CurFloatCurve[y][x][i], kFrac, c);
            }
            if (log) print_line(*this, kFltFn);
        }
    }
    if (!log) return;
    __android_log_print(ANDROID_LOG_DEBUG, kCameraTag,
                        on ? "%s: [ Temporal Filter Enable ]" : "%s: [ Temporal Filter Disable ]", kFltFn);
    __android_log_print(ANDROID_LOG_DEBUG, kCameraTag, "%s: ** (CurTgtCurve, CurFltCurve, PreFloatCurve, CurFloatCurve) **",
                        kFltFn);
    for (int y = 0; y < rows; ++y) {
        for (int k = 0; k < 17; ++k) {
            m_logLine[0] = '\0';
            for (int x = 0; x < cols; ++x)
                item(*this, "[%2d][%2d][%2d][%3d] (%3d, %3d, %5d, %5d) ", y, x, k, 16 * k, CurTgtCurve[y][x][k],
                     CurFltCurve[y][x][k], in.PreFloatCurve[y][x][k], out->CurFloatCurve[y][x][k]);
            print_line(*this, kFltFn);
        }
        __android_log_print(ANDROID_LOG_DEBUG, kCameraTag, "%s: ", kFltFn);
    }
}

int CDRETopFW::DynCAdaptCoef(int const* hist, int const* preFloat, int* tgt, int fracBits) {
    return dyn_coef(*this, hist, preFloat, tgt, fracBits);
}

int CDRETopFW::IIR(int tgt, int preFloat, int& curFloat, int fracBits, int coef) {
    // Snapping is allowed from the first frame and the step is not limited: distance 800 at
    // coefficient 160 moves 1000, beyond the target.
    const Step s = filter_step(tgt, preFloat, fracBits, coef, true, iirForceRange, false);
    curFloat = s.r;
    return s.v;
}

void CDRETopFW::calIIRForceRange() { iirForceRange = sat32(static_cast<int64_t>(pDREReg->dre_iir_force_range) * 128); }
