/*
 * Checks TrigTables against fixed constants and an independent Python computation compared by MD5.
 * It also compares against the C math library at every 16-bit angle and reads the table file
 * through both a raw stream and an archive in the file tree. Angles are 16-bit, so 0x4000 is a
 * quarter turn and 0x10000 wraps to 0. Built builds the tables on its first call and the tests
 * share that one copy.
 */
#include "foundation/Md5.h"
#include "foundation/MemoryStream.h"
#include "foundation/StreamReader.h"
#include "foundation/TrigTables.h"
#include "foundation/VirtualFileSystem.h"
#include "tools/QdfWriter.h"
#include "tools/TempFolder.h"
#include "tools/TrigTableFile.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

const TrigTables& Built()
{
    static TrigTables t = [] {
        TrigTables tables;
        tables.Build();
        return tables;
    }();
    return t;
}

// Lower-case hex, two digits per byte, 32 characters in all, the form the script prints.
std::string Md5Hex(const std::vector<uint8_t>& bytes)
{
    Md5Context context;
    Md5Init(&context);
    Md5Update(&context, bytes.data(), bytes.size());
    uint8_t digest[16];
    Md5Final(&context, digest);
    std::string hex;
    for (uint8_t b : digest) {
        char two[3];
        snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    return hex;
}

// Reads through a borrowed stream over the bytes and returns Read's code, 0 on success.
int32_t ReadTables(TrigTables& t, const std::vector<uint8_t>& bytes)
{
    MemoryStream stream;
    stream.Attach(bytes.data(), uint32_t(bytes.size()));
    StreamReader reader(&stream, true);
    return t.Read(reader);
}

} // namespace

TEST(TrigTables, ConstantsHaveTheirBitPatterns)
{
    TrigTables t;
    // Compared as exact bit patterns, so a constant rounded differently fails.
    EXPECT_EQ(std::bit_cast<uint32_t>(t.quarterPi), 0x3F490FDAu);
    EXPECT_EQ(std::bit_cast<uint32_t>(t.halfPi), 0x3FC90FDAu);
    EXPECT_EQ(std::bit_cast<uint32_t>(t.pi), 0x40490FDBu);
    EXPECT_EQ(t.sineCount, 8193u);
    EXPECT_EQ(t.atanCount, 10432u);
    EXPECT_EQ(TrigTables::FILE_SIZE, 102794u);
    EXPECT_FALSE(t.HasTables());
    EXPECT_EQ(t.Sin(0x1234), 0.0f); // no tables yet: no crash
}

TEST(TrigTables, BuiltTablesMatchAnIndependentComputation)
{
    std::string command = std::string("/usr/bin/python3 '") + BRAMBLETON_SOURCE_DIR + "/tests/foundation/trig_oracle.py'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    // fgets keeps the newline, hence the "\n" appended to the compared digest.
    char digest[64] = {};
    ASSERT_NE(fgets(digest, sizeof digest, pipe), nullptr);
    EXPECT_EQ(pclose(pipe), 0);
    std::vector<uint8_t> file = EncodeTrigTables(Built());
    ASSERT_EQ(file.size(), TrigTables::FILE_SIZE);
    EXPECT_EQ(Md5Hex(file) + "\n", digest);
}

TEST(TrigTables, ValuesAtTheCorners)
{
    const TrigTables& t = Built();
    EXPECT_EQ(t.Sin(0), 0.0f);
    EXPECT_EQ(t.Sin(0x4000), 1.0f);
    // Sin of a quarter turn is the first cosine entry. An eighth turn, 0x2000, lands on
    // sineTable[8192], the last of its 8193 entries.
    EXPECT_EQ(t.Sin(0x4000), t.cosineTable[0]);
    EXPECT_EQ(t.Sin(0xC000), -1.0f);
    EXPECT_EQ(t.Cos(0x8000), -1.0f);
    EXPECT_EQ(t.Cos(0), 1.0f);
    EXPECT_EQ(t.Sin(0x2000), t.sineTable[8192]);
    EXPECT_EQ(t.Cos(0x2000), t.cosineTable[8192]);
    struct AtanCase {
        float y, x;
        uint16_t angle;
    } atans[] = {
        {1.0f, 1.0f, 0x2000}, {-1.0f, 1.0f, 0xE000}, {0.0f, 1.0f, 0},       {1.0f, 0.0f, 0x4000},
        {0.0f, -1.0f, 0x8000}, {-1.0f, 0.0f, 0xC000}, {1.0f, -1.0f, 0x6000}, {-1.0f, -1.0f, 0xA000},
    };
    for (const AtanCase& c : atans)
        EXPECT_EQ(t.Atan2(c.y, c.x), c.angle) << c.y << ", " << c.x;
    EXPECT_EQ(t.Atan(0.0f), 0);
    EXPECT_EQ(t.Acos(1.0f), 0);
    // A half turn comes out as 32767, not 32768, and arguments outside -1..1 give 0.
    EXPECT_EQ(t.Acos(-1.0f), 32767);
    EXPECT_EQ(t.Acos(1.5f), 0);
    EXPECT_EQ(t.Acos(-1.0001f), 0);
}

TEST(TrigTables, EveryAngleAgreesWithTheLibrary)
{
    const TrigTables& t = Built();
    for (uint32_t a = 0; a < 65536; a++) {
        // 65536 angle units per full turn of 2π.
        double radians = a * (2.0 * M_PI / 65536.0);
        ASSERT_NEAR(t.Sin(uint16_t(a)), std::sin(radians), 2e-6) << a;
        ASSERT_NEAR(t.Cos(uint16_t(a)), std::cos(radians), 2e-6) << a;
    }
}

TEST(TrigTables, InverseFunctionsAgreeWithTheLibrary)
{
    const TrigTables& t = Built();
    for (int i = 0; i < 720; i++) {
        double radians = i * (M_PI / 360.0);
        float y = float(std::sin(radians)), x = float(std::cos(radians));
        double expected = std::fmod(std::atan2(double(y), double(x)) * 32768.0 / M_PI + 65536.0, 65536.0);
        double diff = std::fabs(t.Atan2(y, x) - expected);
        // Angles wrap at 65536, so the shorter way round is taken: 65535 against 0 counts as 1
        // apart.
        EXPECT_LE(std::min(diff, 65536.0 - diff), 2.0) << i;
    }
    // The arc cosine table has one entry per 1/4096 of the cosine: compare at the entry used.
    for (int i = -1000; i <= 1000; i++) {
        float c = float(i / 1000.0);
        // For c = 0.999, (1 - c) * 4096 = 4.096 rounds to 4, so the entry used is 1 - 4/4096 ≈
        // 0.99902.
        double entry = 1.0 - std::floor((1.0 - c) * 4096.0 + 0.5) / 4096.0;
        EXPECT_NEAR(t.Acos(c), std::acos(entry) * 32768.0 / M_PI, 1.5) << c; // truncated, single-precision pi
    }
}

TEST(TrigTables, NonFiniteInputsGiveDefinedAngles)
{
    const TrigTables& t = Built();
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // (0, 0), NaN and (inf, inf) all give 0, while (inf, 1) gives a quarter turn.
    EXPECT_EQ(t.Atan2(0.0f, 0.0f), 0);
    EXPECT_EQ(t.Atan2(nan, 1.0f), 0);
    EXPECT_EQ(t.Atan2(inf, inf), 0);
    EXPECT_EQ(t.Atan2(inf, 1.0f), 0x4000);
    EXPECT_EQ(t.Atan(nan), 0);
    EXPECT_EQ(t.Acos(nan), 0);
}

TEST(TrigTables, TableFileReadsBackAndOnlyShortFilesAreRefused)
{
    std::vector<uint8_t> file = EncodeTrigTables(Built());
    TrigTables t;
    ASSERT_EQ(ReadTables(t, file), 0);
    EXPECT_EQ(t.sineTable, Built().sineTable);
    EXPECT_EQ(t.acosTable, Built().acosTable);
    EXPECT_EQ(t.Atan2(1.0f, 1.0f), 0x2000);

    // The sine and cosine tables alone are 8193 floats of 4 bytes each, 65544 bytes, which is not
    // enough for all four tables.
    const size_t twoTables = 8193 * 4 * 2;
    struct Case {
        size_t size;
        int32_t result; // bytes after the four tables are left unread
    };
    const Case cases[] = {
        {0, IO_ERR_INVALID},           {3, IO_ERR_INVALID},           {twoTables, IO_ERR_INVALID},
        {file.size() - 1, IO_ERR_INVALID}, {file.size() + 1, 0},      {file.size() + 4096, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = file;
        // Longer files are padded with 0xA5 bytes, which must leave the tables unchanged. A
        // refused read leaves no tables, so Cos falls back to 0.
        bytes.resize(c.size, 0xA5);
        TrigTables u;
        EXPECT_EQ(ReadTables(u, bytes), c.result) << c.size;
        EXPECT_EQ(u.HasTables(), c.result == 0) << c.size;
        if (c.result == 0) {
            EXPECT_EQ(u.sineTable, Built().sineTable) << c.size;
            EXPECT_EQ(u.cosineTable, Built().cosineTable) << c.size;
            EXPECT_EQ(u.atanTable, Built().atanTable) << c.size;
            EXPECT_EQ(u.acosTable, Built().acosTable) << c.size;
        } else {
            EXPECT_EQ(u.Cos(0), 0.0f) << c.size;
        }
    }
}

TEST(TrigTables, LoadsThroughTheFileTree)
{
    TempFolder folder;
    QdfWriter archive;
    archive.AddFile(u"data\\trig.tab", EncodeTrigTables(Built()), true);
    folder.Write("tables.qdf", archive.Build());
    std::unique_ptr<VirtualFileSystem> fs = MountProgramFolder(folder.disk.string());
    ASSERT_TRUE(fs);
    TrigTables t;
    // A missing path and a null folder both report IO_ERR_MISSING.
    EXPECT_EQ(t.Load(fs->GetRoot(), u"data\\missing.tab"), IO_ERR_MISSING);
    EXPECT_EQ(t.Load(nullptr, u"data\\trig.tab"), IO_ERR_MISSING);
    ASSERT_EQ(t.Load(fs->GetRoot(), u"data\\trig.tab"), 0);
    EXPECT_EQ(t.cosineTable, Built().cosineTable);
    // Free drops the tables, so HasTables is false again.
    t.Free();
    EXPECT_FALSE(t.HasTables());
}
