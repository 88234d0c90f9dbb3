// Common services: customer lookups, log levels and the buffer dumps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "test_support.h"
#include "vistune/common.h"

using vt_test::Cust;

namespace {

// A failed lookup comes back as -1, so one comparison covers both found and missing symbols. This
// works because the symbols tested here hold 1, 2, 11 or 22, never -1.
int read_int(CustParameters& c, const char* name) {
    const int* p = static_cast<const int*>(c.getSymbol(name));
    return p ? *p : -1;
}

}  // namespace

// Lookups through the instance opened at load time, in each situation.
TEST(CustLoader, ProcessInstanceFollowsSearchPath) {
    // The instance already exists when the test starts, so the test cannot choose its libraries.
    // It asks which mode the process runs in and checks that one alone; covering the three modes
    // takes separate runs.
    CustParameters& c = CustParameters::mPQCust;
    switch (vt_test::cust_mode()) {
        case Cust::None:
            EXPECT_FALSE(c.isOpen());
            EXPECT_EQ(read_int(c, "vt_test_both"), -1);
            break;
        case Cust::Base:
            EXPECT_TRUE(c.isOpen());
            EXPECT_EQ(read_int(c, "vt_test_both"), 1);
            EXPECT_EQ(read_int(c, "vt_test_cust_only"), -1);
            break;
        // The shared symbol reads 1 with the base library alone and 2 here, which proves that the
        // customer library is asked first. The value 11 shows that a name it lacks still falls
        // through to the base.
        case Cust::Both:
            EXPECT_EQ(read_int(c, "vt_test_both"), 2);
            EXPECT_EQ(read_int(c, "vt_test_base_only"), 11);
            EXPECT_EQ(read_int(c, "vt_test_cust_only"), 22);
            EXPECT_EQ(c.getSymbol("vt_test_missing"), nullptr);
            break;
    }
}

TEST(CustLoader, ConstructorLogsEachLibrary) {
    // The capture must exist before the two objects below, because the constructor itself writes
    // the lines being tested.
    vt_test::LogCapture log;
    CustParameters base_only("libvistune_cust_base.so", nullptr);
    CustParameters nothing("no_such_base.so", "no_such_cust.so");
    // Asserted rather than expected, since the lines are indexed below and a shorter list would be
    // read past its end.
    ASSERT_EQ(log.lines().size(), 2u);
    const bool have_base = vt_test::cust_mode() != Cust::None;
    EXPECT_EQ(log.lines()[0].prio, 3);
    EXPECT_EQ(log.lines()[0].tag, "ZUVuvovo");
    // A null library name is logged as "n/a" and reported absent. The base part of the text
    // depends on the mode the process runs in.
    EXPECT_EQ(log.lines()[0].text, std::string("[VISTUNE] [PQCust] libvistune_cust_base.so ") +
                                       (have_base ? "OK" : "absent") + ", n/a absent");
    EXPECT_EQ(log.lines()[1].text,
              "[VISTUNE] [PQCust] no_such_base.so absent, no_such_cust.so absent");
    EXPECT_EQ(read_int(base_only, "vt_test_both"), have_base ? 1 : -1);
    EXPECT_EQ(nothing.getSymbol("vt_test_both"), nullptr);
    EXPECT_FALSE(nothing.isOpen());
}

// --- Log-level service ------------------------------------------------------

TEST(LogLevels, PropertyValueTable) {
    PQLoggingMechanism m(0);
    // Matching is exact: lower case, a trailing space or an empty value all give 100, the level
    // for off. Among the real levels a smaller number means more output, from 6 for errors down to
    // 2 for verbose.
    const struct { const char* v; int level; } cases[] = {
        {"E", 6}, {"ERROR", 6}, {"W", 5}, {"WARN", 5}, {"I", 4}, {"INFO", 4},
        {"D", 3}, {"DEBUG", 3}, {"V", 2}, {"VERBOSE", 2},
        {"", 100}, {"d", 100}, {"DEBUG ", 100}, {"debug", 100}, {"X", 100},
    };
    for (const auto& c : cases) EXPECT_EQ(m.getPropertyLevel(c.v), c.level) << '"' << c.v << '"';
}

TEST(LogLevels, RefreshOnlyWhileMasterTagVerbose) {
    vt_test::Properties props;
    char a[] = "catA", b[] = "catB";
    char* names[] = {a, nullptr, b};
    // The 7 is a value that parsing does not return in the table above, so it shows whether the
    // slot was touched: it stays 7 while refreshing is blocked and becomes 100 once the null name
    // is processed.
    int levels[3] = {100, 7, 100};
    PQLoggingMechanism m(3);
    props.set("log.tag.catA", "D");
    props.set("log.tag.catB", "VERBOSE");

    m.logStateUpdate(names, levels);  // master tag unset: nothing read
    EXPECT_EQ(levels[0], 100);
    EXPECT_EQ(levels[1], 7);

    props.set("log.tag.LIBPQ_LOG", "D");  // debug is not verbose
    m.logStateUpdate(names, levels);
    EXPECT_EQ(levels[0], 100);

    props.set("log.tag.LIBPQ_LOG", "V");
    m.logStateUpdate(names, levels);
    EXPECT_EQ(levels[0], 3);
    EXPECT_EQ(levels[1], 100);  // null name: off, the others still read
    EXPECT_EQ(levels[2], 2);

    // Switching the master back keeps the refreshed levels.
    props.set("log.tag.LIBPQ_LOG", nullptr);
    // If this were still read, catA would move from 3 to 6. The level staying at 3 shows that the
    // master tag is checked again on each call.
    props.set("log.tag.catA", "E");
    m.logStateUpdate(names, levels);
    EXPECT_EQ(levels[0], 3);

    // A count of 0 reads nothing.
    props.set("log.tag.LIBPQ_LOG", "VERBOSE");
    PQLoggingMechanism none(0);
    // The master tag is verbose and catA is still "E", so a read would store 6 here. The count
    // given to the constructor is what prevents it.
    none.logStateUpdate(names, levels);
    EXPECT_EQ(levels[0], 3);
    EXPECT_EQ(none.getLogLevel(nullptr), 100);
    EXPECT_EQ(m.getLogLevel("unset_category"), 100);
}

// --- Buffer dumps -------------------------------------------------------------

TEST(Dump, OneLineFitRule) {
    char buf[32];
    int off = 0;
    std::memset(buf, '#', sizeof buf);
    // The line has 18 characters: 4 for the name, 3 for " = ", 10 for the hex value and 1 for the
    // newline. With the NUL it needs 19 bytes, an exact fit. The offset advances by 18, without
    // the NUL, so that the next dump continues the text.
    EXPECT_EQ(DumpRegToBuffer("name", 0x1234ab, buf, off, 19), 1);
    EXPECT_EQ(off, 18);
    EXPECT_STREQ(buf, "name = 0x001234AB\n");

    off = 0;
    std::memset(buf, '#', sizeof buf);
    // One byte less leaves no room for the NUL. The line is refused as a whole: result 0, offset
    // unchanged and not even a first character written.
    EXPECT_EQ(DumpRegToBuffer("name", 1, buf, off, 18), 0);
    EXPECT_EQ(off, 0);
    EXPECT_EQ(buf[0], '#');

    off = 0;
    EXPECT_EQ(DumpRegToBuffer("v", -1, buf, off, sizeof buf), 1);
    EXPECT_STREQ(buf, "v = 0xFFFFFFFF\n");
}

TEST(Dump, NullPointersLeaveOffset) {
    char buf[64];
    int arr[2] = {1, 2};
    const char* names[] = {"a", "b"};
    // A start other than 0 lets the last check tell an untouched offset from one that was reset.
    // Null pointers give -1, distinct from 0 for text that does not fit.
    int off = 5;
    EXPECT_EQ(DumpRegToBuffer(nullptr, 0, buf, off, 64), -1);
    EXPECT_EQ(DumpRegToBuffer("a", 0, nullptr, off, 64), -1);
    EXPECT_EQ(DumpRegBufferToBuffer(names, 2, nullptr, buf, off, 64, 0), -1);
    EXPECT_EQ(DumpRegBufferToBuffer(nullptr, 2, arr, buf, off, 64, 0), -1);
    EXPECT_EQ(Dump1DArrayToBuffer("a", arr, nullptr, off, 2, 64), -1);
    EXPECT_EQ(Dump2DArrayToBuffer("a", nullptr, buf, off, 1, 2, 64), -1);
    EXPECT_EQ(Dump3DArrayToBuffer(nullptr, arr, buf, off, 1, 1, 2, 64), -1);
    EXPECT_EQ(off, 5);
}

TEST(Dump, FieldTableCountAndLimit) {
    static char storage[161][8];
    const char* names[161];
    int values[161];
    for (int i = 0; i < 161; ++i) {
        std::snprintf(storage[i], sizeof storage[i], "f%d", i);
        names[i] = storage[i];
        values[i] = i;
    }
    static char buf[8192];
    // A limit of 0 means no limit, 20 cuts the table short, and 200 is above the field count, so
    // the count of 161 decides.
    const struct { int limit; int lines; } cases[] = {{0, 161}, {20, 20}, {200, 161}};
    for (const auto& c : cases) {
        int off = 0;
        EXPECT_EQ(DumpRegBufferToBuffer(names, 161, values, buf, off, sizeof buf, c.limit), 1);
        int lines = 0;
        for (int i = 0; i < off; ++i) lines += buf[i] == '\n';
        EXPECT_EQ(lines, c.lines) << "limit " << c.limit;
    }
    // Nothing to write succeeds even in a full buffer.
    int full = static_cast<int>(sizeof buf);
    // The offset equals the buffer size, which is refused with 0 when there is something to write.
    // With a count of 0 the result is still 1.
    EXPECT_EQ(DumpRegBufferToBuffer(names, 0, values, buf, full, sizeof buf, 0), 1);
    EXPECT_EQ(Dump1DArrayToBuffer("a", values, buf, full, 0, sizeof buf), 1);
    EXPECT_EQ(full, static_cast<int>(sizeof buf));
}

TEST(Dump, NullFieldNameDoesNotCrash) {
    const char* names[] = {"a", nullptr};
    int values[] = {1, 2};
    char buf[128];
    int off = 0;
    EXPECT_EQ(DumpRegBufferToBuffer(names, 2, values, buf, off, sizeof buf, 0), 1);
    // Just the value part is compared, so the text printed in place of the null name is left open.
    EXPECT_NE(std::strstr(buf, "= 0x00000002\n"), nullptr);
}

TEST(Dump, ArrayIndexDigitsCount) {
    int values[11] = {0};
    char buf[256];
    int off = 0;
    ASSERT_EQ(Dump1DArrayToBuffer("ab", values, buf, off, 10, sizeof buf), 1);
    EXPECT_EQ(off, 10 * 18);  // "ab_9 = 0x00000000\n" is 18 characters
    // The line of index 10 has 19: with 19 bytes left (no room for the NUL)
    // it is not written, with 20 it is.
    char small[2048];
    const int upto_9 = 10 * 18;
    int off2 = 0;
    // The first ten lines stay in the buffer and the offset stops after them at 180, although the
    // result is 0. A caller can therefore still use the text up to the offset.
    EXPECT_EQ(Dump1DArrayToBuffer("ab", values, small, off2, 11, upto_9 + 19), 0);
    EXPECT_EQ(off2, upto_9);
    off2 = 0;
    EXPECT_EQ(Dump1DArrayToBuffer("ab", values, small, off2, 11, upto_9 + 20), 1);
    EXPECT_EQ(off2, upto_9 + 19);
}

TEST(Dump, TwoAndThreeDimensions) {
    int v[2 * 3] = {1, 2, 3, 4, 5, 6};
    char buf[512];
    int off = 0;
    ASSERT_EQ(Dump2DArrayToBuffer("m", v, buf, off, 2, 3, sizeof buf), 1);
    EXPECT_NE(std::strstr(buf, "m_1_2 = 0x00000006\n"), nullptr);
    // Each of these lines has 19 characters, so 38 covers the first two. Elements are stored row
    // by row: m_1_2 is v[1 * 3 + 2], the value 6.
    EXPECT_EQ(std::strncmp(buf, "m_0_0 = 0x00000001\nm_0_1 = 0x00000002\n", 38), 0);

    off = 0;
    // In three dimensions the last one runs along the line, and the name carries the first two
    // indices.
    ASSERT_EQ(Dump3DArrayToBuffer("t", v, buf, off, 1, 2, 3, sizeof buf), 1);
    EXPECT_STREQ(buf,
                 "t_0_0 = 0x00000001 0x00000002 0x00000003\n"
                 "t_0_1 = 0x00000004 0x00000005 0x00000006\n");
    // A second dimension below 1 writes nothing; a third below 1 writes bare rows.
    off = 0;
    EXPECT_EQ(Dump2DArrayToBuffer("m", v, buf, off, 2, 0, sizeof buf), 1);
    EXPECT_EQ(off, 0);
    EXPECT_EQ(Dump3DArrayToBuffer("t", v, buf, off, 1, 2, 0, sizeof buf), 1);
    EXPECT_STREQ(buf, "t_0_0 =\nt_0_1 =\n");
}

TEST(Dump, ThreeDimensionalStopsInsideBuffer) {
    int v[8] = {0};
    // Every size from tiny to enough: never writes past size, offset stays
    // inside, and the text before the offset ends with complete rows.
    for (int size = 1; size < 120; ++size) {
        char buf[160];
        std::memset(buf, '#', sizeof buf);
        int off = 0;
        const int r = Dump3DArrayToBuffer("t", v, buf, off, 2, 1, 4, size);
        // Strictly less, because the NUL at the offset must also lie inside the size.
        EXPECT_LT(off, size);
        for (int i = size; i < static_cast<int>(sizeof buf); ++i) ASSERT_EQ(buf[i], '#') << size;
        if (r == 1) {
            EXPECT_EQ(off, 2 * 52);
        }
        if (off > 0) {
            EXPECT_NE(buf[off - 1], '#');
        }
    }
}

TEST(Dump, BadOffsetWritesNothing) {
    char buf[64];
    std::memset(buf, '#', sizeof buf);
    int v[2] = {1, 2};
    const char* names[] = {"a", "b"};
    // The offsets lie below the buffer, exactly at its end and beyond it. One variable passes
    // through all five calls, so a change made by an earlier call would also show in the last
    // check.
    for (int bad : {-1, -100, 64, 1000}) {
        int off = bad;
        EXPECT_EQ(DumpRegToBuffer("a", 1, buf, off, 64), 0);
        EXPECT_EQ(DumpRegBufferToBuffer(names, 2, v, buf, off, 64, 0), 0);
        EXPECT_EQ(Dump1DArrayToBuffer("a", v, buf, off, 2, 64), 0);
        EXPECT_EQ(Dump2DArrayToBuffer("a", v, buf, off, 1, 2, 64), 0);
        EXPECT_EQ(Dump3DArrayToBuffer("a", v, buf, off, 1, 1, 2, 64), 0);
        EXPECT_EQ(off, bad);
    }
    for (char c : buf) ASSERT_EQ(c, '#');
}
