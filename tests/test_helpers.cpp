// Shared helpers: arithmetic conventions, the tuning-blob check and the
// customer-value loading.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "test_support.h"
#include "vt_blob.h"
#include "vt_cust.h"
#include "vt_math.h"
#include "vistune_platform.h"


using vt_test::Cust;

// A zero divisor gives 0 for signed and unsigned operands. The smallest int divided by -1 is the
// one other quotient that plain int division can't hold, since 2147483648 is one past the maximum,
// and the expected result is the dividend itself.
TEST(Math, DivisionByZeroYieldsZero) {
    EXPECT_EQ(vt::div0(7, 0), 0);
    EXPECT_EQ(vt::div0(7u, 0u), 0u);
    EXPECT_EQ(vt::div0(-7, 2), -3);  // truncates toward zero
    EXPECT_EQ(vt::div0(std::numeric_limits<int>::min(), -1), std::numeric_limits<int>::min());
    EXPECT_EQ(vt::div0(int64_t{1} << 40, 3), (int64_t{1} << 40) / 3);
}

TEST(Math, SaturatingConversion) {
    const double nan = std::nan("");
    EXPECT_EQ(vt::sat_cast<int32_t>(nan), 0);
    EXPECT_EQ(vt::sat_cast<uint32_t>(static_cast<float>(nan)), 0u);
    EXPECT_EQ(vt::sat_cast<int32_t>(1e20), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(vt::sat_cast<int32_t>(-1e20), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(vt::sat_cast<int32_t>(INFINITY), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(vt::sat_cast<uint32_t>(-5.0), 0u);
    // 2^32 is the first whole number past the uint32_t range, so it must clamp to the maximum and
    // not wrap to 0.
    EXPECT_EQ(vt::sat_cast<uint32_t>(4294967296.0), 0xFFFFFFFFu);
    EXPECT_EQ(vt::sat_cast<int32_t>(-2.9), -2);
    // The double lies between the last two int32_t values, so this case tells truncation
    // (2147483646) from both rounding and early clamping (2147483647).
    EXPECT_EQ(vt::sat_cast<int32_t>(2147483646.7), 2147483646);
    EXPECT_EQ(vt::sat_cast<int64_t>(1e30f), std::numeric_limits<int64_t>::max());
    // Halves round away from zero in both directions: 2.5 gives 3 and -2.5 gives -3. Rounding
    // halves to even would give 2 and -2.
    EXPECT_EQ(vt::sat_round<int32_t>(2.5), 3);
    EXPECT_EQ(vt::sat_round<int32_t>(-2.5), -3);
}

// The branch-free float form agrees with sat_cast on the limits, the values
// next to them, NaN, infinities and random bit patterns.
TEST(Math, BranchFreeSaturatingConversion) {
    // Floats just below 2^31 are 128 apart, so 2147483520 is the largest float that still fits
    // int32_t, and 2147483648 is the next one up and must clamp. On the negative side -2147483648
    // itself fits, and the nextafter value is the first float past it.
    std::vector<float> values = {std::nanf(""), INFINITY, -INFINITY, 0.0f, -0.0f, 0.5f, -0.5f,
                                 2147483648.0f, -2147483648.0f, 2147483520.0f, -2147483520.0f,
                                 std::nextafter(2147483648.0f, 0.0f), std::nextafter(-2147483648.0f, -INFINITY),
                                 3e9f, -3e9f, 65535.9f, -1.999f};
    uint32_t bits = 12345;
    for (int i = 0; i < 100000; ++i) {
        // The unsigned product wraps modulo 2^32, and the fixed start makes each run test the same
        // values. With this multiplier and an odd increment the sequence has full period, so the
        // 100000 patterns are distinct.
        bits = bits * 1664525u + 1013904223u;
        float f;
        std::memcpy(&f, &bits, sizeof f);
        values.push_back(f);
    }
    for (float v : values) ASSERT_EQ(vt::sat_cast_i32(v), vt::sat_cast<int32_t>(v)) << v;
}

namespace {

// sat_cast with every compare in long double, where all limits and all
// float and double values are exact.
template <typename I, typename F>
I sat_cast_long_double(F v) {
    // NaN has to go first: it compares false with both limits and would fall through to the final
    // cast, which is undefined for it. Past the two compares the value lies strictly between the
    // limits, so that cast only drops the fraction. For int8_t, 127.5 returns 127 at the upper
    // compare and 126.9 truncates to 126.
    if (std::isnan(v)) return 0;
    const long double x = v;
    if (x <= static_cast<long double>(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
    if (x >= static_cast<long double>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
    return static_cast<I>(v);
}

// The values around each limit of I (a few steps of F either side, and a
// half below and above), NaN, infinities and random bit patterns.
template <typename I, typename F>
void expect_same_as_long_double() {
    std::vector<F> values = {std::numeric_limits<F>::quiet_NaN(), std::numeric_limits<F>::infinity(),
                             -std::numeric_limits<F>::infinity(), F(0), -F(0)};
    // Zero joins the limits so that signed targets are also tested around the sign change, where
    // the steps below are the tiniest subnormal values.
    for (const long double limit : {static_cast<long double>(std::numeric_limits<I>::min()),
                                    static_cast<long double>(std::numeric_limits<I>::max()), 0.0L}) {
        for (const long double off : {-1.5L, -1.0L, -0.5L, 0.5L, 1.0L, 1.5L}) values.push_back(static_cast<F>(limit + off));
        // The limit may round on its way to F: the int32_t maximum becomes 2147483648 as a float.
        // The first step down is then 2147483520, the largest float in range, and the steps up are
        // out of range.
        F up = static_cast<F>(limit), down = up;
        for (int k = 0; k < 8; ++k) {
            // Assigning inside the call makes each step start from the previous one, so the loop
            // moves eight neighbours away from the limit on each side.
            values.push_back(up = std::nextafter(up, std::numeric_limits<F>::infinity()));
            values.push_back(down = std::nextafter(down, -std::numeric_limits<F>::infinity()));
        }
    }
    uint64_t bits = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 20000; ++i) {
        bits = bits * 6364136223846793005ull + 1442695040888963407ull;
        F f;
        // Copies only sizeof f bytes, so a float takes half of the 64-bit state and a double takes
        // all of it.
        std::memcpy(&f, &bits, sizeof f);
        values.push_back(f);
    }
    for (const F v : values)
        ASSERT_EQ(vt::sat_cast<I>(v), sat_cast_long_double<I>(v)) << sizeof(I) << " " << static_cast<double>(v);
}

}  // namespace

// The fast compare of sat_cast for targets of 32 bits or less gives what
// the long double compare gives, for float and double sources.
TEST(Math, NarrowSaturatingConversionMatchesLongDoubleCompare) {
    expect_same_as_long_double<int8_t, float>();
    expect_same_as_long_double<uint8_t, double>();
    expect_same_as_long_double<int16_t, double>();
    expect_same_as_long_double<uint16_t, float>();
    // This pair and the uint32_t one from float are the delicate ones: the upper limit has no
    // exact float and rounds up to a power of two, while double holds the 32-bit limits exactly.
    expect_same_as_long_double<int32_t, float>();
    expect_same_as_long_double<int32_t, double>();
    expect_same_as_long_double<uint32_t, float>();
    expect_same_as_long_double<uint32_t, double>();
}

// The saturating product against a 128-bit product for every sign
// combination, at the limits (INT64_MIN included) and just inside them.
TEST(Math, SaturatingProductMatchesWideProduct) {
    const int64_t lo = std::numeric_limits<int64_t>::min(), hi = std::numeric_limits<int64_t>::max();
    // 3037000499 is the largest integer whose square fits int64_t; the square of 3037000500 is
    // already too big. The values near the halves do the same for doubling: hi / 2 + 1 is 2^62, so
    // times 2 it overflows by one, while times -2 it lands exactly on lo.
    const int64_t values[] = {0, 1, -1, 2, -2, 3, -3, 3037000499, -3037000499, 3037000500, -3037000500,
                              4294967296, -4294967296, hi / 2, lo / 2, hi / 2 + 1, lo / 2 - 1, hi, lo, lo + 1};
    for (int64_t a : values)
        for (int64_t b : values) {
            // The cast must come before the multiplication, or the product would overflow in 64
            // bits. The largest magnitude, lo times lo, is 2^126 and fits.
            const __int128 wide = static_cast<__int128>(a) * b;
            const int64_t want = wide > hi ? hi : (wide < lo ? lo : static_cast<int64_t>(wide));
            ASSERT_EQ(vt::sat_mul(a, b), want) << a << " x " << b;
        }
}

// Quotients formed in double truncate to the integer quotient for every
// numerator below 2^52 and divisor below 2^53, in every rounding mode: the
// hardest numerators sit one below a multiple of the divisor (the real
// quotient just under an integer), at the bound and at the 32-bit ends.
TEST(Math, DoubleQuotientsAreExactBelowTheBound) {
    // The largest numerator the predicate accepts. The four checks pin the bound as exclusive for
    // both signs.
    constexpr int64_t kTop = vt::kExactQuotientBound - 1;
    EXPECT_TRUE(vt::quotient_exact_in_double(kTop));
    EXPECT_TRUE(vt::quotient_exact_in_double(-kTop));
    EXPECT_FALSE(vt::quotient_exact_in_double(kTop + 1));
    EXPECT_FALSE(vt::quotient_exact_in_double(-kTop - 1));

    std::vector<int64_t> a, b;
    // Adds all four sign combinations to the parallel arrays a and b, where equal indexes form one
    // division. y must not be zero, because the expected value comes from the integer division
    // a[i] / b[i].
    auto pair = [&](int64_t x, int64_t y) {
        for (int64_t sx : {x, -x})
            for (int64_t sy : {y, -y}) {
                a.push_back(sx);
                b.push_back(sy);
            }
    };
    // The last two divisors exceed every allowed numerator: the bound limits the numerator only,
    // and such quotients must truncate to 0.
    const int64_t divisors[] = {1, 2, 3, 7, 100, 10000, 65535, 4294967295, 4294967296, 3486784401,
                                (int64_t{1} << 40) + 1, kTop, kTop + 2, (int64_t{1} << 53) - 1};
    for (int64_t d : divisors) {
        const int64_t n = kTop / d;
        // n * d is the largest multiple of d within the bound. For d = 3, n * d - 1 is
        // 4503599627370494 with the real quotient 1501199875790164.67; rounding upward gives
        // 1501199875790164.75, which still truncates correctly. For a divisor above kTop, n is 0
        // and some candidates are negative or too large, so the filter drops them.
        for (int64_t x : {int64_t{0}, int64_t{1}, d - 1, d, d + 1, n * d, n * d - 1, (n - 1) * d + d - 1, kTop})
            if (x >= 0 && x <= kTop) pair(x, d);
    }
    const int64_t ends32[] = {1, 2, 3, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
    for (int64_t x : ends32)
        for (int64_t y : ends32) pair(x, y), pair(x - 1, y);
    std::mt19937_64 rng(25);
    for (int i = 0; i < 200000; ++i) {
        // The shift of 11 to 63 leaves between 53 and 1 random bits, which spreads the divisors
        // over all magnitudes below 2^53. Setting the low bit rules out zero.
        const int64_t d = static_cast<int64_t>(rng() >> (11 + rng() % 53)) | 1;
        const int64_t q = static_cast<int64_t>(rng() % static_cast<uint64_t>(kTop / d + 1));
        // Quotient times divisor plus a remainder below d. With the top quotient this can pass
        // kTop, hence the check that follows; the sum stays far below the int64_t limit.
        const int64_t x = q * d + static_cast<int64_t>(rng() % static_cast<uint64_t>(d));
        if (x <= kTop) pair(x, d);
    }

    // Every operand is below 2^53 in magnitude, so these conversions are exact and only the
    // division itself can round.
    std::vector<double> da(a.begin(), a.end()), db(b.begin(), b.end()), dq(a.size());
    const int saved = std::fegetround();
    for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        vt::divide_pairs(da.data(), db.data(), dq.data(), static_cast<int>(a.size()));
        // Restored before any comparison, so that a failing ASSERT can't return with the changed
        // rounding mode still active for later tests.
        std::fesetround(saved);
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_EQ(static_cast<int64_t>(dq[i]), a[i] / b[i]) << a[i] << " / " << b[i] << ", rounding mode " << mode;
    }
}

TEST(Math, TwosComplementPacking) {
    EXPECT_EQ(vt::pack_twos(-1, 16), 0xFFFFu);
    // 2^17 - 8192 = 122880 = 0x1E000: the sign sits in bit 16 and the bits above the field stay
    // clear.
    EXPECT_EQ(vt::pack_twos(-8192, 17), 0x1E000u);
    EXPECT_EQ(vt::pack_twos(8191, 17), 8191u);
    // The full width needs its own case, since shifting a 32-bit value by 32 to build a mask is
    // undefined.
    EXPECT_EQ(vt::pack_twos(-1, 32), 0xFFFFFFFFu);
    EXPECT_EQ(vt::unpack_twos(0x1E000u, 17), -8192);
    EXPECT_EQ(vt::unpack_twos(0xFFFFu, 16), -1);
    EXPECT_EQ(vt::unpack_twos(0x7FFFu, 16), 32767);
    // -65536 and 65535 are the two ends of the 17-bit signed range, so the round trip covers both
    // extremes.
    for (int v : {-65536, -3, 0, 5, 65535}) EXPECT_EQ(vt::unpack_twos(vt::pack_twos(v, 17), 17), v);
}

namespace {

// A valid 32-byte blob: size, five payload words, check code, checksum.
std::vector<uint8_t> make_blob(uint32_t size, uint32_t code) {
    std::vector<uint8_t> b(size, 0);
    auto put = [&](size_t at, uint32_t w) {
        // Writes the word low byte first, whatever the byte order of the host.
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(w >> (8 * i));
    };
    put(0, size);
    // With size 32 this fills bytes 4 to 23. The values run from 0xF4 up and wrap to 0x00 at index
    // 16. size is unsigned, so it must be at least 8 for the offsets counted from the end to be
    // valid.
    for (uint32_t i = 4; i < size - 8; ++i) b[i] = static_cast<uint8_t>(0xF0 + i);
    put(size - 8, code);
    // Must come last, because the sum covers every byte before it, including the size and the
    // code.
    put(size - 4, vt::blob_checksum(b.data(), size - 4));
    return b;
}

const uint32_t kCodes[] = {0x31411000};
// Holds a pointer to kCodes, with 1 as its number of entries. The %s in each message is filled
// with "onLoadXML", as the expected texts in the Blob tests show.
const vt::BlobLayout kLayout = {32, 0x1000, kCodes, 1, "VT_TEST", "onLoadXML",
                            "%s: size", "%s: code", "%s: sum", nullptr};

}  // namespace

TEST(Blob, ChecksumFoldsOnce) {
    std::vector<uint8_t> bytes(300, 0xFF);  // sum 76500 = 0x12AD4
    // The part above 16 bits is added to the low 16 bits: 0x1 + 0x2AD4 = 0x2AD5.
    EXPECT_EQ(vt::blob_checksum(bytes.data(), bytes.size()), 0x1u + 0x2AD4u);
    EXPECT_EQ(vt::blob_word(bytes.data(), 0), 0xFFFFFFFFu);
}

TEST(Blob, AcceptsAndRejects) {
    vt_test::LogCapture log;
    uint8_t dst[20];
    // A recognizable pattern that is copied into dst before each case, so a rejected blob can be
    // shown to leave the destination untouched.
    const uint8_t before[20] = {1, 2, 3};
    struct Case {
        std::vector<uint8_t> blob;
        vt::BlobStatus want;
        const char* msg;
    };
    std::vector<Case> cases;
    cases.push_back({make_blob(32, 0x31411000), vt::BlobStatus::Ok, nullptr});
    // Differs from the listed code only in bit 0x1000, the value given in kLayout, and is still
    // accepted. The next two cases change other bits and are refused, although their checksums
    // match.
    cases.push_back({make_blob(32, 0x31410000), vt::BlobStatus::Ok, nullptr});
    cases.push_back({make_blob(32, 0x31412000), vt::BlobStatus::CodeError, "onLoadXML: code"});
    cases.push_back({make_blob(32, 0x31401000), vt::BlobStatus::CodeError, "onLoadXML: code"});
    auto wrong_size = make_blob(32, 0x31411000);
    // The checksum covers this byte and no longer matches either, so expecting SizeError also
    // fixes the order: the size is judged before the sum.
    wrong_size[0] = 36;
    cases.push_back({wrong_size, vt::BlobStatus::SizeError, "onLoadXML: size"});
    auto flipped = make_blob(32, 0x31411000);
    flipped[9] ^= 0x01;
    cases.push_back({flipped, vt::BlobStatus::ChecksumError, "onLoadXML: sum"});
    for (const auto& c : cases) {
        log.clear();
        std::memcpy(dst, before, sizeof dst);
        EXPECT_EQ(vt::blob_load(c.blob.data(), kLayout, dst, sizeof dst), c.want);
        if (c.msg == nullptr) {
            // The payload starts after the size word, and 20 bytes is what remains of 32 without
            // the size, code and checksum words.
            EXPECT_EQ(std::memcmp(dst, c.blob.data() + 4, sizeof dst), 0);
            EXPECT_TRUE(log.lines().empty());
        } else {
            EXPECT_EQ(std::memcmp(dst, before, sizeof dst), 0) << c.msg;
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_EQ(log.lines()[0].tag, "VT_TEST");
            EXPECT_EQ(log.lines()[0].text, c.msg);
        }
    }
    EXPECT_EQ(vt::blob_load(nullptr, kLayout, dst, sizeof dst), vt::BlobStatus::Null);
}

TEST(CustValues, LoadingFollowsLibraries) {
    vt_test::LogCapture log;
    const Cust mode = vt_test::cust_mode();
    EXPECT_EQ(vt::cust_ready("PQTEST"), mode != Cust::None);
    EXPECT_EQ(vt::cust_ready(nullptr), mode != Cust::None);
    if (mode == Cust::None) {
        // ASSERT rather than EXPECT, because the lines below index into the log.
        ASSERT_EQ(log.lines().size(), 2u);
        EXPECT_EQ(log.lines()[0].prio, 6);
        EXPECT_EQ(log.lines()[0].tag, "ZUVuvovo");
        EXPECT_EQ(log.lines()[0].text, "[VISTUNE] [PQTEST][WARNING] No libvistune_cust.so");
        EXPECT_EQ(log.lines()[1].prio, 6);
        EXPECT_EQ(log.lines()[1].text, "[VISTUNE] [WARNING] No libvistune_cust.so");
        return;
    }
    EXPECT_TRUE(log.lines().empty());

    // Starts at a value that no load here yields, so a load that reports success without writing
    // would show up.
    int32_t block[1] = {-5};
    int32_t i = -5;
    float f = 0.25f;
    int32_t arr[4] = {0};
    EXPECT_EQ(vt::cust_load_block("vt_test_both", block, sizeof block), true);
    // The symbol yields 2 when both libraries are present and 1 otherwise, so the result shows
    // which library wins.
    EXPECT_EQ(block[0], mode == Cust::Both ? 2 : 1);
    EXPECT_TRUE(vt::cust_load_int("vt_test_base_only", &i));
    EXPECT_EQ(i, 11);
    // A failed load must keep the caller's value, here the 11 from the load before.
    EXPECT_FALSE(vt::cust_load_int("vt_test_missing", &i));
    EXPECT_EQ(i, 11);
    EXPECT_EQ(vt::cust_load_float("vt_test_float", &f), mode == Cust::Both);
    EXPECT_EQ(vt::cust_load_array("vt_test_array", arr, sizeof arr[0], 4), mode == Cust::Both);
    if (mode == Cust::Both) {
        EXPECT_EQ(f, 1.5f);
        EXPECT_EQ(arr[0], 4);
        EXPECT_EQ(arr[3], 1);
        EXPECT_EQ(log.count("ZUVuvovo", "[VISTUNE] Load vt_test_float = 1.500000"), 1);
        EXPECT_EQ(log.count("ZUVuvovo", "[VISTUNE] Load vt_test_array[4]"), 1);
    }
    EXPECT_EQ(log.count("ZUVuvovo", "[VISTUNE] Load vt_test_both[0][]"), 1);
    EXPECT_EQ(log.count("ZUVuvovo", "[VISTUNE] Load vt_test_base_only = 11"), 1);
    uint32_t u = 0;
    // Reads the same symbol again; Bracket changes only the form of the log line, from "= 11" to
    // "[11]".
    EXPECT_TRUE(vt::cust_load_uint("vt_test_base_only", &u, vt::IntLine::Bracket));
    EXPECT_EQ(u, 11u);
    EXPECT_EQ(log.count("ZUVuvovo", "[VISTUNE] Load vt_test_base_only[11]"), 1);
    // Each successful load logs one line: block, int and uint in every mode that gets here, plus
    // float and array with both libraries. Failed loads add none under this tag.
    EXPECT_EQ(log.count_tag("ZUVuvovo"), mode == Cust::Both ? 5 : 3);
}

TEST(HostLayer, PropertiesAndLoggability) {
    vt_test::Properties props;
    char v[PROPERTY_VALUE_MAX];
    EXPECT_EQ(property_get("vt.unset", v, "dflt"), 4);
    EXPECT_STREQ(v, "dflt");
    props.set("vt.key", "value");
    EXPECT_EQ(property_get("vt.key", v, "dflt"), 5);
    EXPECT_STREQ(v, "value");
    std::string longv(200, 'x');
    props.set("vt.long", longv.c_str());
    // PROPERTY_VALUE_MAX is 92 and includes the terminating zero, so 200 characters are cut to 91.
    EXPECT_EQ(property_get("vt.long", v, ""), 91);
    // Setting a null value removes the key. The lookup then falls back to its default, and a null
    // default gives an empty string of length 0.
    props.set("vt.key", nullptr);
    EXPECT_EQ(property_get("vt.key", v, nullptr), 0);
    EXPECT_STREQ(v, "");

    // With no property set, the last argument is the lowest priority that passes: 2 is below 100,
    // while 3 meets 3.
    EXPECT_FALSE(__android_log_is_loggable(2, "VTTAG", 100));
    EXPECT_TRUE(__android_log_is_loggable(3, "VTTAG", 3));
    props.set("log.tag.VTTAG", "V");
    // The property overrides the default passed by the caller, so V lets priority 2 through
    // despite the 100.
    EXPECT_TRUE(__android_log_is_loggable(2, "VTTAG", 100));
    props.set("log.tag.VTTAG", "WARN");
    EXPECT_FALSE(__android_log_is_loggable(4, "VTTAG", 2));
    EXPECT_TRUE(__android_log_is_loggable(5, "VTTAG", 2));
    props.set("log.tag.VTTAG", "S");
    // S silences the tag completely: even 7, the fatal priority, is refused.
    EXPECT_FALSE(__android_log_is_loggable(7, "VTTAG", 2));
}
