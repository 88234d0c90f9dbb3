// Blue-light filter: the panel's native white and the target white of a
// strength, with the white-point gains and their gamma-encoded inverse.
#include <cmath>

#include "color/color_internal.h"
#include "vistune_platform.h"

using namespace vt::color;

namespace {

// Derives the white-point gains from the panel primaries and the strength. PanelValueUpdate finds
// the native white, its colour temperature and its offset from the locus, then hands over to
// TargetWhiteUpdate, which needs all three. That step blends a tuned locus point with a projected
// one and turns the result into CCORR and InvCCORR. The intermediate points are also kept in the
// object for the log.
RGB_XYZ panel_of(AmbreliteReg const& r) {
    return {r.RX, r.RY, r.RZ, r.GX, r.GY, r.GZ, r.BX, r.BY, r.BZ, r.WX, r.WY, r.WZ};
}

struct Xy {
    float x, y;
};

// Chromaticity of red plus green.
Xy yellow_of(AmbreliteReg const& r) {
    // With the non-adaptive built-in panel the sum is 723.17, which gives about (0.438, 0.536).
    const float sum = r.RX + r.RY + r.RZ + r.GX + r.GY + r.GZ;
    return {(r.RX + r.GX) / sum, (r.RY + r.GY) / sum};
}

// q rotated about o by deg degrees, counter-clockwise.
Xy rotate_about(Xy o, Xy q, int deg) {
    const double theta = static_cast<double>(deg) / 180.0 * 3.14159265;
    const double dx = static_cast<double>(q.x) - o.x, dy = static_cast<double>(q.y) - o.y;
    return {static_cast<float>(o.x + (std::cos(theta) * dx - std::sin(theta) * dy)),
            static_cast<float>(o.y + (std::sin(theta) * dx + std::cos(theta) * dy))};
}

// o + 1.6 t r, with t the projection of (t - o) on r = p - o.
Xy project_along(Xy o, Xy p, Xy target) {
    const float rx = p.x - o.x, ry = p.y - o.y;
    // t is 1 when the target projects exactly onto p, and the factor 1.6 then overshoots it; t =
    // 0.5 lands at 0.8 of the way. p must differ from o, or the division is by zero.
    const float t = ((target.x - o.x) * rx + (target.y - o.y) * ry) / (rx * rx + ry * ry);
    return {static_cast<float>(o.x + 1.6 * static_cast<double>(t) * rx),
            static_cast<float>(o.y + 1.6 * static_cast<double>(t) * ry)};
}

// (1 - m) a + m b; the sums in double precision.
float blend(float a, float b, float m) {
    return static_cast<float>(static_cast<double>((1.0f - m) * a) + static_cast<double>(m * b));
}

}  // namespace

double vt::color::srgb_encode(double g) {
    // The linear branch also takes zero and negative gains, which pow could not handle with this
    // exponent.
    return g <= 0.0031308 ? 12.92 * g : 1.055 * std::pow(g, 1.0 / 2.4) - 0.055;
}

void AmbreliteShield::PanelValueUpdate(AmbreliteReg* reg, int level) {
    float wx, wy;
    RGBXYZ_to_Whitexy(panel_of(*reg), wx, wy);
    int cct = 0;
    xy_to_Color_Temperature(wx, wy, cct);
    reg->OriginalCT = static_cast<float>(cct);
    float xl = 0.0f, yl = 0.0f;
    Color_Temperature_to_xy(cct, xl, yl);
    // What remains is the panel white's distance from the locus at its own temperature.
    reg->ShiftDx = wx - xl;
    reg->ShiftDy = wy - yl;
    TargetWhiteUpdate(reg, level);
}

void AmbreliteShield::TargetWhiteUpdate(AmbreliteReg* reg, int level) {
    AmbreliteReg& r = *reg;
    const float s = static_cast<float>(level) / 255.0f;
    // The panel's offset fades out linearly, with about half left at level 128 and none at 255. A
    // nonzero RemainShiftEn drops it at every level.
    const Xy offset = r.RemainShiftEn != 0 ? Xy{0.0f, 0.0f} : Xy{(1.0f - s) * r.ShiftDx, (1.0f - s) * r.ShiftDy};
    int cct = 0;
    Strength_to_Color_Temperature(r.MaxPercentage, level, r.CT2Deg, r.CT1Deg, r.OriginalCT, cct);
    Xy locus{0.0f, 0.0f};
    Color_Temperature_to_xy(cct, locus.x, locus.y);

    const Xy tuned{offset.x + locus.x + r.TuneDx * static_cast<float>(level) / 255.0f,
                   offset.y + locus.y + r.TuneDy * static_cast<float>(level) / 255.0f};
    Trg_OLD_x = tuned.x, Trg_OLD_y = tuned.y;
    Xy white;
    RGBXYZ_to_Whitexy(panel_of(r), white.x, white.y);
    Org_x1 = white.x, Org_y1 = white.y;
    const Xy yellow = yellow_of(r);
    yellow_x2 = yellow.x, yellow_y2 = yellow.y;
    const Xy rotated = rotate_about(white, yellow, r.ash_mod_deg);
    nonAmb_rotx = rotated.x, nonAmb_roty = rotated.y;
    const Xy projected = project_along(white, rotated, tuned);
    Trg_NEW_x = projected.x, Trg_NEW_y = projected.y;
    r.Tar_x = blend(tuned.x, projected.x, r.ash_mod_ratio);
    r.Tar_y = blend(tuned.y, projected.y, r.ash_mod_ratio);
    if (LogLevel < kLogPrint) {
        __android_log_print(ANDROID_LOG_DEBUG, kAshTag, "%s: ash_mod_ratio: %.4f  ash_mod_deg= %d",
                            "TargetWhiteUpdate", r.ash_mod_ratio, r.ash_mod_deg);
        __android_log_print(ANDROID_LOG_DEBUG, kAshTag,
                            "%s: targetxy: (%.4f, %.4f), targettunexy: (%.4f, %.4f), newxy: (%.4f, %.4f), "
                            "blendingxy: (%.4f, %.4f) ",
                            "TargetWhiteUpdate", locus.x, locus.y, tuned.x, tuned.y, projected.x, projected.y,
                            r.Tar_x, r.Tar_y);
    }

    float xyz_to_rgb[9];
    Cal_XYZ2RGB(panel_of(r), xyz_to_rgb);
    xy_to_CCORR(xyz_to_rgb, r.Tar_x, r.Tar_y, r.CCORR);
    float encoded[9] = {};
    // Only the diagonal gains are encoded, so the inverse is diagonal too: a gain of 0.5 encodes
    // to about 0.735 and inverts to about 1.36.
    for (int i = 0; i < 3; ++i) encoded[4 * i] = static_cast<float>(srgb_encode(r.CCORR[4 * i]));
    Inverse_3x3(encoded, r.InvCCORR);
}
